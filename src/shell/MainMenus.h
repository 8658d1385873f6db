#pragma once
// The main window's menu bar and tool bars as data: every item with its
// parent, Czech and English caption, shortcut and tool button.
#include <QString>
#include <vector>

namespace vesk {

enum class TMenuKind { Menu, Submenu, Item, Separator };

struct TMenuItemDef {
    TMenuKind kind;
    const char *name;   // component name; the handler is name + "Click"
    const char *parent; // menu or submenu it lies in
    // The caption in the current language; nullptr: the design caption, kept
    // in both languages.
    QString (*caption)();
    const char *design;
    const char *shortcut = nullptr;
    bool dots = false;        // "..." appended after translation
    bool available = false;   // works without a handler of its own (tool bar toggles)
    bool checkable = false;
};

struct TToolButtonDef {
    const char *name;
    const char *bar;
    const char *item; // the menu item whose handler it shares; nullptr for a tool
    QString (*hint)();
    const char *glyph; // short text drawn on the button image
    // The course-setting bar's tool button it clicks, in place of an item.
    const char *tool = nullptr;
};

struct TToolBarDef {
    const char *name;
    const char *viewItem; // View > Toolbars item whose check mark follows the bar
    const char *leftKey;
    const char *topKey;
    const char *onKey;
    int defaultLeft;
};

const std::vector<TMenuItemDef> &MainMenuItems();
const std::vector<TToolButtonDef> &MainToolButtons();
const std::vector<TToolBarDef> &MainToolBars();

// Fixed status-line hints of the items that have one (same in both languages).
QString MenuStatusHint(const QString &itemName);

} // namespace vesk
