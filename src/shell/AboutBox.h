#pragma once
// The about box: the program's identity, shown as the splash screen while the
// program starts and as the Help > About dialog.
#include "foundation/ui/KWMForms.h"

#include <QFrame>
#include <QStringList>
#include <stdexcept>

class QLabel;
class QPushButton;
class QTimer;

namespace vesk {

class EMarqueeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A panel that holds credit lines and can scroll them upwards (or down).
class TMarquee : public QFrame {
    Q_OBJECT
public:
    explicit TMarquee(QWidget *parent = nullptr);
    ~TMarquee() override;

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &items) { m_items = items; update(); }
    bool ScrollDown = false;
    Qt::Alignment Justify = Qt::AlignHCenter;
    bool Active() const { return m_active; }

    void Start();
    void Stop();

signals:
    void OnDone();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildImage();
    void step();

    QStringList m_items;
    QTimer *m_timer;
    QImage *m_image = nullptr;
    int m_offset = 0;
    bool m_active = false;
};

class TAboutBox : public TKWMForm {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 298;
    static constexpr int DesignHeight = 219;
    static constexpr int ExtraDialogHeight = 70;

    explicit TAboutBox(QWidget *parent = nullptr);

    // Splash: no border, inner bevels off, author line hidden; shown at once.
    void ShowAsSplash();
    // Starts the one-second timer after which the splash closes itself.
    void StartSplashTimer();
    // Help > About: a dialog 70 pixels taller so the OK button shows; modal.
    int ShowAsAbout();

    QTimer *Timer1() const { return m_timer; }
    TMarquee *Marquee1() const { return m_marquee; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void Timer1Timer();

    QFrame *m_panel2;
    QFrame *m_panel1;
    QLabel *m_productName;
    QLabel *m_version;
    QLabel *m_lbWWW;
    QLabel *m_lbRovanta;
    QLabel *m_author;
    QLabel *m_releaseStage;
    QFrame *m_bevel1;
    QPushButton *m_okButton;
    QTimer *m_timer;
    TMarquee *m_marquee;
};

} // namespace vesk
