/*
 * Builds one window that serves both as the start-up splash and as the modal about dialog, with a
 * scrolling text panel inside it. The constructor creates the widgets for both roles and has
 * FormCreate fill in the texts; the show methods then change only window flags, frames, size and
 * visibility. The splash stays up until StartSplashTimer gives it a last second, while ShowAsAbout
 * stops that timer and blocks. The marquee renders its lines once into an off-screen image, and a
 * timer slides a viewport over it until Stop frees the image and emits OnDone. Closing the box
 * deletes it.
 */
#include "shell/AboutBox.h"

#include "foundation/Identity.h"
#include "foundation/Lang.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

TMarquee::TMarquee(QWidget *parent) : QFrame(parent), m_timer(new QTimer(this))
{
    resize(100, 75);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(3);
    // With 2 pixels moved per tick, 50 ms gives a speed of 40 pixels a second.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &TMarquee::step);
}

TMarquee::~TMarquee()
{
    // A marquee destroyed while scrolling still emits OnDone and frees its image here. An idle one
    // holds no image, so the early return in Stop leaks nothing.
    Stop();
}

// Called by Start only, so lines given to SetItems during a scroll appear at the next Start. The
// bands let the text enter from an empty panel and leave it empty again: with a 69-pixel panel and
// five lines of 16 pixels the image is 69 + 80 + 69 = 218 pixels high.
void TMarquee::buildImage()
{
    // One image as wide as the panel: a blank band of the panel's height above
    // and below the lines.
    const QFontMetrics fm(font());
    const int lineHeight = fm.height() + fm.leading();
    const int w = std::max(1, contentsRect().width());
    const int band = std::max(1, contentsRect().height());
    // Held by a smart pointer until the drawing is done, so the throw below leaves m_image as it
    // was and Start never becomes active.
    auto image = std::make_unique<QImage>(w, band * 2 + lineHeight * int(m_items.size()), QImage::Format_RGB32);
    if (image->isNull())
        throw EMarqueeError("Failed to render text");
    image->fill(palette().color(QPalette::Window));
    QPainter p(image.get());
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < m_items.size(); ++i)
        p.drawText(QRect(0, band + i * lineHeight, w, lineHeight), int(Justify | Qt::AlignVCenter), m_items.at(i));
    // The painter has to let go of the image before ownership moves to m_image.
    p.end();
    delete m_image;
    m_image = image.release();
}

void TMarquee::Start()
{
    if (m_active)
        return;
    buildImage();
    const int band = contentsRect().height();
    // The offset is the image row shown at the top of the panel. Scrolling up begins at the blank
    // top band, scrolling down at the last full panel height, 218 - 69 = 149 in the example of
    // buildImage.
    m_offset = ScrollDown ? m_image->height() - band : 0;
    m_active = true;
    m_timer->start();
}

void TMarquee::step()
{
    const int band = contentsRect().height();
    m_offset += ScrollDown ? -2 : 2;
    // The viewport must stay wholly inside the image. With a limit of 149 the upward offsets run
    // 2, 4 and so on to 148; the 75th tick gives 150 and ends the scroll after 3.75 seconds.
    if (m_offset < 0 || m_offset > m_image->height() - band) {
        Stop();
        return;
    }
    update(contentsRect());
}

void TMarquee::Stop()
{
    if (!m_active)
        return;
    m_timer->stop();
    // Cleared before the signal goes out, so a slot that calls Stop again returns at once instead
    // of emitting a second OnDone.
    m_active = false;
    emit OnDone();
    delete m_image;
    m_image = nullptr;
    update();
}

void TMarquee::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_active || !m_image)
        return;
    QPainter p(this);
    const QRect inner = contentsRect();
    // Source and target have the same size, so the text is copied without scaling.
    p.drawImage(inner, *m_image, QRect(0, m_offset, inner.width(), inner.height()));
}

TAboutBox::TAboutBox(QWidget *parent) : TKWMForm(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("AboutBox"));
    // The box must be created on the heap, and a caller may not touch it once it has closed or
    // exec has returned, because Qt then deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_panel2 = new QFrame(this);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    // The panel keeps the design size in both roles, so the extra height of the about dialog falls
    // entirely below it, where the OK button lies.
    m_panel2->setFixedSize(DesignWidth, DesignHeight);
    m_panel2->setFrameShape(QFrame::Panel);
    m_panel2->setFrameShadow(QFrame::Raised);
    m_panel2->setLineWidth(2);
    outer->addWidget(m_panel2);

    auto *panel2Layout = new QVBoxLayout(m_panel2);
    panel2Layout->setContentsMargins(8, 8, 8, 8);
    m_panel1 = new QFrame(m_panel2);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameShape(QFrame::Box);
    m_panel1->setFrameShadow(QFrame::Sunken);
    panel2Layout->addWidget(m_panel1);

    auto *grid = new QGridLayout(m_panel1);
    grid->setContentsMargins(10, 10, 10, 8);
    grid->setVerticalSpacing(4);
    auto *icon = new QLabel(m_panel1);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    // A missing resource gives a null pixmap; the style's computer icon then stands in for it.
    icon->setPixmap(QPixmap(QStringLiteral(":/vesk/program.png")).isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(40, 40)
                        : QPixmap(QStringLiteral(":/vesk/program.png")));
    m_productName = new QLabel(m_panel1);
    m_productName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = m_productName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    m_productName->setFont(bold);
    m_version = new QLabel(m_panel1);
    m_version->setObjectName(QStringLiteral("Version"));
    m_lbWWW = new QLabel(m_panel1);
    m_lbWWW->setObjectName(QStringLiteral("lbWWW"));
    m_lbRovanta = new QLabel(QStringLiteral("+ Rovanta"), m_panel1);
    m_lbRovanta->setObjectName(QStringLiteral("lbRovanta"));
    QFont rovantaFont = m_lbRovanta->font();
    rovantaFont.setBold(true);
    m_lbRovanta->setFont(rovantaFont);
    m_bevel1 = new QFrame(m_panel1);
    m_bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_bevel1->setFrameShape(QFrame::HLine);
    m_bevel1->setFrameShadow(QFrame::Sunken);
    m_author = new QLabel(QStringLiteral("Copyright © %1").arg(ProductYear), m_panel1);
    m_author->setObjectName(QStringLiteral("Author"));
    m_releaseStage = new QLabel(m_panel1);
    m_releaseStage->setObjectName(QStringLiteral("ReleaseStage"));

    // The identity block sits in the middle of the free space above the
    // separator, not glued to the top.
    grid->setRowStretch(0, 1);
    grid->addWidget(icon, 1, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_productName, 1, 1);
    grid->addWidget(m_version, 2, 1);
    grid->addWidget(m_lbRovanta, 3, 1);
    grid->addWidget(m_releaseStage, 4, 1);
    grid->setRowStretch(5, 1);
    grid->addWidget(m_bevel1, 6, 0, 1, 2);
    grid->addWidget(m_author, 7, 0, 1, 2);
    grid->addWidget(m_lbWWW, 8, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // Below the design height: seen only when the box is made taller.
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setFont(rovantaFont);
    m_okButton->setDefault(true);
    // Centred in the extra height of the dialog.
    const int freeHeight = ExtraDialogHeight - m_okButton->sizeHint().height();
    // An odd remainder goes below the button: a 25-pixel button leaves 45 pixels, split into 22
    // above and 23 below.
    outer->addSpacing(freeHeight / 2);
    outer->addWidget(m_okButton, 0, Qt::AlignHCenter);
    outer->addSpacing(freeHeight - freeHeight / 2);
    m_okButton->hide();
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TAboutBox::Timer1Timer);

    // Not added to the grid, so it keeps its own 100 by 75 size and lies over the labels whenever
    // it is shown; OnDone hides it again.
    m_marquee = new TMarquee(m_panel1);
    m_marquee->setObjectName(QStringLiteral("Marquee1"));
    connect(m_marquee, &TMarquee::OnDone, m_marquee, &QWidget::hide);

    // Has to follow the creation of the labels and the marquee, which it fills.
    FormCreate();
    setFixedSize(DesignWidth, DesignHeight);
    if (parentWidget()) {
        const QRect pg = parentWidget()->frameGeometry();
        // The size is fixed first because the centring uses it: over a parent of 1000 by 800 at
        // the origin the box goes to 499 - 148 = 351 and 399 - 109 = 290.
        move(pg.center() - rect().center());
    }
}

void TAboutBox::FormCreate()
{
    HelpContext = 3;
    TKWMForm::FormCreate();
    setWindowTitle(GetLangText(QStringLiteral("O aplikaci"), QStringLiteral("About")));
    m_productName->setText(ProductTitle);
    m_version->setText(VersionText);
    m_lbWWW->setText(GetHomePageUrl(false));
    m_lbRovanta->show();
    m_releaseStage->hide();
    m_marquee->SetItems({ProductTitle, QString(), VersionText, QString(), GetHomePageUrl(true)});
    m_marquee->hide();
}

void TAboutBox::ShowAsSplash()
{
    // Changing the flags of a window hides it, so the show below is needed even if the box was
    // already visible.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_panel2->setLineWidth(1);
    m_panel1->setFrameShape(QFrame::NoFrame);
    m_author->hide();
    m_bevel1->hide();
    show();
    raise();
    // Painted now: the start-up goes on without an event loop for a while.
    repaint();
    // Leaving user input queued keeps a key press from closing the splash during this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAboutBox::StartSplashTimer()
{
    show();
    raise();
    repaint();
    m_timer->start();
}

int TAboutBox::ShowAsAbout()
{
    // A splash timer still running would close the dialog a second after its start.
    m_timer->stop();
    // A fixed dialog: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(DesignWidth, DesignHeight + ExtraDialogHeight);
    m_okButton->show();
    return exec();
}

void TAboutBox::Timer1Timer() { close(); }

// Takes the place of QDialog's key handling: a key that no child widget has used, Escape and Enter
// included, closes the box.
void TAboutBox::keyPressEvent(QKeyEvent *) { close(); }

} // namespace vesk
