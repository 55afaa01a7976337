/*
 * Carries out the common work of the grade grid windows: building buttons and the zoom slider,
 * scaling the grid, and handing its rows to printer, clipboard or spreadsheet file. The derived
 * window supplies SaveCheck(), and both ways of closing, schliessen() and closeEvent(), ask it
 * before they let the window go. The constructor prepares the empty layout and the two name cell
 * icons for the derived window to use.
 */
#include "grades/fNotengitter.h"

#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/formats/SheetWriter.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>

TfrmNotengitter::TfrmNotengitter(const QString &name, const QString &titel, QWidget *parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(titel);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    ui::ensureIconTheme();
    FSymbolZeugnis = ui::themeIcon(QStringLiteral("x-office-document"));
    FSymbolGesperrt = ui::themeIcon(QStringLiteral("object-locked"));
}

QPushButton *TfrmNotengitter::knopf(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QSlider *TfrmNotengitter::zoomRegler(QWidget *parent)
{
    auto *zoom = new QSlider(Qt::Horizontal, parent);
    zoom->setObjectName(QStringLiteral("tbZoom"));
    zoom->setRange(-2, 10);
    zoom->setFixedWidth(110);
    zoom->setToolTip(QStringLiteral("Zoom"));
    zoom->setFocusPolicy(Qt::NoFocus);
    return zoom;
}

void TfrmNotengitter::zoomSetzen(ui::StringGrid *grid, int stufe)
{
    // Step 1 is full size and a step is ten percent: -2 gives 0.7, 10 gives 1.9. A step outside
    // the slider's range falls back to 1.0.
    grid->setZoom(stufe >= -2 && stufe <= 10 ? 1.0 + (stufe - 1) * 0.1 : 1.0);
}

bool TfrmNotengitter::druckerWaehlen(QPrinter *printer, int spalten)
{
    printer->setDocName(QStringLiteral("Zeugnisnoten"));
    // Up to 25 columns stay upright, 26 turn the page.
    printer->setPageOrientation(spalten > 25 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return ui::Presenter::instance().choosePrinter(this, printer);
}

void TfrmNotengitter::inZwischenablage(const QList<QStringList> &zeilen, const QString &hinweis)
{
    QApplication::clipboard()->setText(ui::toTabText(zeilen));
    ShowMessageDialog(this, QStringLiteral("Daten in Zwischenablage kopiert"), hinweis, QStringLiteral("I"));
}

void TfrmNotengitter::alsExcelSpeichern(const QString &titel, const QString &dateiname, const QString &blatt,
                                        const QList<QStringList> &zeilen, double kopfHoehe)
{
    const QString datei = ZLExcelSpeichernUnter(this, titel, FXlsOrdner, dateiname);
    // An empty name means that no file was chosen, so nothing is written.
    if (datei.isEmpty())
        return;
    formats::SheetWriter sheet(blatt);
    for (int r = 0; r < zeilen.size(); ++r)
        sheet.setRow(r, zeilen.at(r));
    if (kopfHoehe > 0)
        sheet.setRowHeight(1, kopfHoehe);
    QString fehler;
    if (!sheet.save(datei, &fehler))
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(fehler), QStringLiteral("W"));
}

void TfrmNotengitter::schliessen()
{
    if (!SaveCheck())
        return;
    FClosingOk = true;
    done(QDialog::Accepted);
}

void TfrmNotengitter::reject()
{
    // Esc closes like "Schließen".
    schliessen();
}

void TfrmNotengitter::closeEvent(QCloseEvent *event)
{
    // After schliessen() the result is already Accepted, so the check is not asked twice. The base
    // handler is not called, because it would run reject() and with it schliessen().
    if (result() == QDialog::Accepted || SaveCheck())
        event->accept();
    else
        event->ignore();
}
