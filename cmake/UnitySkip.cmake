# Sources compiled on their own in a unity build (VESK_UNITY): each defines
# a name of its own file (a helper, a fixture, a short namespace alias such
# as L) that another source of its target defines or uses otherwise, which a
# shared batch would see twice. The paths are from the top of the project;
# a source property belongs to the folder whose CMakeLists.txt made the target.
function(vesk_unity_skip dir)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

vesk_unity_skip(.
  src/analysis/LegSplits.cpp
  src/courses/ControlOperations.cpp
  src/courses/IofCourseXml.cpp
  src/courses/RelayLegEditing.cpp
  src/courses/RelayTeams.cpp
  src/courses/StageImport.cpp
  src/courses/Trate.cpp
  src/courses/ui/EKontrol.cpp
  src/datastore/CourseRecord.cpp
  src/datastore/DataV.cpp
  src/datastore/EventRecord.cpp
  src/datastore/EventWorkFiles.cpp
  src/descriptions/PunchPatterns.cpp
  src/descriptions/ui/Punc_frm.cpp
  src/descriptions/ui/PunchCardWindows.cpp
  src/entries/RunPunches.cpp
  src/entries/StartDraw.cpp
  src/entries/ZavGridRules.cpp
  src/entries/ui/FindCompetitor.cpp
  src/epunch/FinishQueue.cpp
  src/epunch/ReadoutProcessing.cpp
  src/epunch/ui/FinishQueue.cpp
  src/epunch/ui/RadioReaderWindow.cpp
  src/epunch/ui/ViewECar.cpp
  src/maps/DeviceStart.cpp
  src/maps/LineDrawing.cpp
  src/maps/LineStyles.cpp
  src/maps/MapHitTests.cpp
  src/maps/MapLineEdit.cpp
  src/maps/MapLines.cpp
  src/maps/MapOutputJobs.cpp
  src/maps/MapSymbols.cpp
  src/maps/PrintSelection.cpp
  src/maps/ui/MapFormMouse.cpp
  src/maps/ui/ToolMap.cpp
  src/online/ui/PostOffi.cpp
  src/online/ui/WebEventForms.cpp
  src/platform/db/SqliteBackend.cpp
  src/reports/ControlLists.cpp
  src/reports/RelayLists.cpp
  src/shell/StartUp.cpp
)
if(TARGET tst_platform)
  vesk_unity_skip(tests
    tests/analysis/tst_AnalysisWeb.cpp
    tests/archives/tst_DataProvider.cpp
    tests/archives/tst_PersonRecordConvertor.cpp
    tests/courses/tst_CourseFiles.cpp
    tests/courses_ui/tst_CourseEditors.cpp
    tests/datastore/tst_CourseClassRecords.cpp
    tests/datastore/tst_EventFile.cpp
    tests/datastore/tst_EventOpen.cpp
    tests/datastore/tst_EventWorkFiles.cpp
    tests/datastore/tst_IndexFile.cpp
    tests/descriptions/tst_PunchPatterns.cpp
    tests/entries/tst_ResultPasses.cpp
    tests/maps/tst_LineDrawing.cpp
    tests/maps/tst_LineStyles.cpp
    tests/maps/tst_MapHitTests.cpp
    tests/maps/tst_MapLineEdit.cpp
    tests/maps/tst_MapLines.cpp
    tests/maps/tst_MapSymbols.cpp
    tests/maps_ui/tst_MapMouse.cpp
    tests/online/tst_SplitClient.cpp
    tests/online/tst_StorageService.cpp
    tests/platform/tst_DbTable.cpp
    tests/shell/tst_EventLifeCycle.cpp
    tests/shell/tst_MainCourseCommands.cpp
    tests/shell/tst_MainEventAdmin.cpp
    tests/shell/tst_SaveKill.cpp
  )
endif()
