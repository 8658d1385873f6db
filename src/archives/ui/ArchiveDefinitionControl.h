#pragma once
// The archive format editor: lists the formats of an archive kind, shows
// one, lets the organiser pick, order and size its fields, and saves it and
// makes it the kind's default.
#include "archives/ArchiveDefinition.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vesk {

class TRadioGroup;

class TArchiveDefinitionControl : public QWidget {
    Q_OBJECT
public:
    explicit TArchiveDefinitionControl(QWidget *parent = nullptr);
    ~TArchiveDefinitionControl() override;

    TRadioGroup *rgArchiveType;
    QComboBox *cbFormats;
    QLabel *lbAvailableFormats;
    QPushButton *btSave, *btSetAsDefault;
    QGroupBox *gbAttributes, *gbFields;
    TRadioGroup *rgFormat, *rgDelimiter;
    QLineEdit *edDelimitor;
    QCheckBox *chbHeader;
    QLabel *lbNoEntry;
    QLineEdit *edNoEntry;
    QListWidget *lbxAvailableFields;
    QTreeWidget *lvSelected;
    QPushButton *btAdd, *btRemove, *btRemoveAll, *btUp, *btDown;
    QSpinBox *seWidth;
    QLineEdit *edStart;
    QLabel *lbWidth, *lbStart;

    // Once per window; later calls do nothing.
    void Init();
    int Kind() const { return m_kind; }
    const ArchiveDefinition &Definition() const { return *m_definition; }

    void rgArchiveTypeClick(int index);
    void cbFormatsChange();
    void btAddClick();
    void btRemoveClick();
    void btRemoveAllClick();
    void btUpClick();
    void btDownClick();
    void btSaveClick();
    void btSetAsDefaultClick();
    void seWidthChange(int value);
    void ShowStartAndWidth();
    void UpdateVisibility();

private:
    void setCaptions();
    void fillAvailableFields();
    void fillFormats();
    void loadFormat(const QString &fileName);
    bool checkName();
    QString &defaultFormat() const;
    void swapRows(int a, int b);

    std::unique_ptr<ArchiveDefinition> m_definition;
    int m_kind = akPersons;
    bool m_setUp = false;
    bool m_widthActive = false;
    bool m_selectionActive = false;
};

} // namespace vesk
