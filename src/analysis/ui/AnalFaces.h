#pragma once
// The small window of up to five runners' photographs and flags that the
// animation shows; it stays on top and is made on first use.
#include <QPointer>
#include <QWidget>
#include <array>

class QLabel;

namespace vesk {

class TFAnalFaces : public QWidget {
    Q_OBJECT
public:
    explicit TFAnalFaces(QWidget *parent = nullptr);
    // [1..5]; index 0 unused.
    std::array<QLabel *, 6> Photo{};
    std::array<QLabel *, 6> Flag{};
    std::array<QLabel *, 6> Bar{};
};

// The open window; null when there is none.
extern QPointer<TFAnalFaces> FAnalFaces;

// Fills slot 1..5 (others are ignored): the photograph of the key, the flag
// of the label and the label text. A picture that cannot be read leaves its
// image empty.
void ShowFace(int slot, const QString &photoKey, const QString &label);
void CloseFaces();

} // namespace vesk
