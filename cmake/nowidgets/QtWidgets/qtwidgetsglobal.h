// Put first on the include path of the logic libraries: every Qt Widgets
// header includes this one, so a widget in the logic stops the build here.
#error "Qt Widgets belong in the ui/ libraries and the shell, not in the logic"
