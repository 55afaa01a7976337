/*
 * Dialog that imports the report cards of one class from another program's file. Choosing a file
 * leads to DateiLaden, which reads it into FDatei and shows its key data in a group box;
 * btEinlesenClick then asks for confirmation, locks the dialog and calls Einlesen, which hands
 * FDatei to TKV4Import. Two flags connect the running import with the window: FLaeuft keeps the
 * dialog from closing, and FAbbrechen carries a click on the cancel button to the progress
 * callback.
 */
#include "exchange/fDatenImportKV4.h"

#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "exchange/fImportMessage.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Used alone when the file holds no half-year, and as the first line of the message when the
// import fails.
const QString kLesefehler = QStringLiteral("Beim Lesen der Zeugnisdatei ist ein Fehler aufgetreten.");

// Plain text is set because some labels show values from the imported file; with automatic
// detection a "<b>" in them would be taken as markup.
QLabel *label(const QString &text, const QString &name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// Plain messages keep their line breaks.
void meldung(const QString &text)
{
    // The messages below are put together with "\r" as line break, which is turned into "\n" for
    // display.
    ShowPlainMessage(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

} // namespace

// Builds the widgets in code and connects them. Only a reference to the connection is kept, so it
// has to outlive the dialog.
TfrmDatenImportKV4::TfrmDatenImportKV4(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDatenImportKV4"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    FOrdner = QDir::homePath();

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Daten aus ZLS Klarventa 4 einlesen"), QStringLiteral("lbTitel"), 1.3,
                                  this));
    haupt->addWidget(label(QStringLiteral("Aus einer Zeugnisdatei von ZLS Klarventa 4 werden die Schüler der Klasse "
                                          "übernommen und für jeden Schüler das Zeugnis des Halbjahres der Datei "
                                          "angelegt. Vorhandene Zeugnisse dieses Halbjahres werden ersetzt, gesperrte "
                                          "Zeugnisse bleiben unverändert."),
                           QStringLiteral("lbInfo"), this));
    auto *oeffnen = new QHBoxLayout;
    btOeffnen = ZLButton(QStringLiteral(" Zeugnisdatei öffnen"), QStringLiteral("btOeffnen"), this);
    oeffnen->addWidget(btOeffnen);
    oeffnen->addStretch(1);
    haupt->addLayout(oeffnen);

    pnZeugnisdaten = new QGroupBox(this);
    pnZeugnisdaten->setObjectName(QStringLiteral("pnZeugnisdaten"));
    auto *gruppe = new QVBoxLayout(pnZeugnisdaten);
    lbDatei = label(QString(), QStringLiteral("lbDatei"), pnZeugnisdaten);
    lbDatei->setTextFormat(Qt::PlainText);
    lbHalbjahr = label(QString(), QStringLiteral("lbHalbjahr"), pnZeugnisdaten);
    lbSchulform = label(QString(), QStringLiteral("lbSchulform"), pnZeugnisdaten);
    lbSchulform->setTextFormat(Qt::PlainText);
    gruppe->addWidget(lbDatei);
    gruppe->addWidget(lbHalbjahr);
    gruppe->addWidget(lbSchulform);
    pbImport = ZLHiddenProgress(gruppe, QStringLiteral("pbImport"), pnZeugnisdaten);
    auto *start = new QHBoxLayout;
    btEinlesen = ZLButton(QStringLiteral(" Daten einlesen"), QStringLiteral("btEinlesen"), pnZeugnisdaten);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), pnZeugnisdaten);
    btAbbrechen->setVisible(false);
    start->addWidget(btEinlesen);
    start->addWidget(btAbbrechen);
    start->addStretch(1);
    gruppe->addLayout(start);
    // The group with the import button stays hidden until DateiLaden has data to show, so nothing
    // can be started without a file.
    pnZeugnisdaten->setVisible(false);
    haupt->addWidget(pnZeugnisdaten);
    haupt->addStretch(1);

    auto *fuss = new QHBoxLayout;
    fuss->addStretch(1);
    btSchliessen = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btSchliessen"), this);
    fuss->addWidget(btSchliessen);
    haupt->addLayout(fuss);

    connect(btOeffnen, &QPushButton::clicked, this, &TfrmDatenImportKV4::btOeffnenClick);
    connect(btEinlesen, &QPushButton::clicked, this, &TfrmDatenImportKV4::btEinlesenClick);
    // The click only sets the flag. The import notices it at its next progress call, so it stops
    // between steps and not at once.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { FAbbrechen = true; });
    // reject is virtual, so this reaches the override below although the base class is named.
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 340);
}

// Loads the user's own report-card heading, if that setting is on and gOptions exists, and shows
// the dialog. aKlasse is not used, and the return value is false even after an import, so callers
// cannot tell from it whether data changed.
bool TfrmDatenImportKV4::Execute(const QString &aKlasse)
{
    Q_UNUSED(aKlasse)
    if (DatabaseSettings.EigenerZeugniskopf && gOptions)
        FZeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    ui::Presenter::instance().execDialog(this);
    return false;
}

// Escape and the window's close button end up here as well, so disabling btSchliessen would not be
// enough: during the import events are processed, and the dialog could close under the running
// import.
void TfrmDatenImportKV4::reject()
{
    if (!FLaeuft)
        QDialog::reject();
}

void TfrmDatenImportKV4::btOeffnenClick()
{
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Zeugnisdatei öffnen"), FZeugnisdatei.isEmpty() ? FOrdner : FZeugnisdatei,
               KV4DateiFilter()});
    // Cancelling the file dialog leaves the file loaded before and its display unchanged.
    if (datei.isEmpty())
        return;
    FOrdner = QFileInfo(datei).absolutePath();
    DateiLaden(datei);
}

// Remembers the path even when loading fails, so the next file dialog starts there.
void TfrmDatenImportKV4::DateiLaden(const QString &datei)
{
    FZeugnisdatei = datei;
    QString fehler;
    if (!FDatei.Laden(datei, &fehler))
        ShowMessageDialog(this, QStringLiteral("Datei kann nicht gelesen werden"),
                          QStringLiteral("Die Zeugnisdatei <b>") + MsgText(QDir::toNativeSeparators(datei)) +
                              QStringLiteral("</b> kann nicht gelesen werden.") +
                              (fehler.isEmpty() ? QString() : QStringLiteral("<br><br>") + MsgText(fehler)),
                          QStringLiteral("W"));
    // Reached after a failed load too, so the box is both shown and hidden here: without a school
    // form, or if the file is gone, it disappears even when an earlier file had filled it.
    const bool zeigen = QFileInfo::exists(datei) && !FDatei.aSchulform.isEmpty();
    if (zeigen) {
        lbDatei->setText(QStringLiteral("Zeugnisdatei:    ") + QDir::toNativeSeparators(datei));
        lbHalbjahr->setText(QString::number(FDatei.HalbjahrCode()) + QStringLiteral(". Halbjahr Schuljahr ") +
                            FDatei.aSchuljahr);
        lbSchulform->setText(QStringLiteral("Schulform: ") + FDatei.aSchulform + QStringLiteral("  Jahrgangsstufe:  ") +
                             QString::number(FDatei.aStufe) + QStringLiteral("   Klasse:  ") + FDatei.aKlasse);
    }
    pnZeugnisdaten->setVisible(zeigen);
}

void TfrmDatenImportKV4::btEinlesenClick()
{
    ui::Presenter::instance().signal(QString());
    ui::MessageRequest frage;
    frage.title = QStringLiteral("Datenimport");
    frage.content = QStringLiteral("Möchten Sie Daten aus Klarventa 4 einlesen?<br><br>(Klicken Sie auf NEIN, wenn Sie "
                                   "abbrechen wollen.<br>Klicken Sie nur auf JA, wenn Sie vorher eine Datensicherung "
                                   "durchgeführt haben.)");
    frage.icon = ui::Icon::Question;
    frage.buttons = QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")};
    // Only the answer 1 goes on; any other leaves before something is locked.
    if (ui::Presenter::instance().showMessage(this, frage) != 1)
        return;
    // Sets FLaeuft and the three buttons together. btAbbrechen is left out because it has to stay
    // usable during the import.
    auto freigeben = [this](bool an) {
        FLaeuft = !an;
        btOeffnen->setEnabled(an);
        btEinlesen->setEnabled(an);
        btSchliessen->setEnabled(an);
    };
    freigeben(false);
    // Unlocks the dialog on every way out of Einlesen, early returns and exceptions included.
    const auto wieder = qScopeGuard([&freigeben] { freigeben(true); });
    Einlesen();
}

void TfrmDatenImportKV4::Einlesen()
{
    // Time may have passed since the file was opened, so its existence is checked again. The
    // import itself works on the data already held in FDatei.
    if (FZeugnisdatei.isEmpty() || !QFileInfo::exists(FZeugnisdatei)) {
        ShowMessageDialog(this, QStringLiteral("Datei nicht gefunden"),
                          QStringLiteral("Die Zeugnisdatei <b>") + MsgText(QDir::toNativeSeparators(FZeugnisdatei)) +
                              QStringLiteral("</b> ist nicht mehr vorhanden."),
                          QStringLiteral("W"));
        return;
    }
    if (FDatei.anzHJ < 1) {
        ShowPlainMessage(kLesefehler);
        return;
    }
    TKV4Import im(FDB);
    im.Zeugniskopf = FZeugniskopf;
    // Without gSchule the import keeps the defaults of its school fields.
    if (gSchule) {
        im.AktuellesSchuljahr = gSchule->Schuljahr;
        im.Schulname1 = gSchule->schulname1;
        im.Schulname2 = gSchule->schulname2;
        im.Schulname3 = gSchule->schulname3;
        im.Ausstellungsort = gSchule->ort;
    }
    // Must be reset before each run: a flag left over from a cancelled import would stop the next
    // one at its first progress call.
    FAbbrechen = false;
    pbImport->setValue(0);
    pbImport->setVisible(true);
    btAbbrechen->setVisible(true);
    // Qt keeps override cursors on a stack, so this call needs exactly one restoreOverrideCursor,
    // which the guard below makes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString fehler;
    bool ok = false;
    {
        // Cursor and progress come back also when a step throws.
        const auto aufraeumen = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            pbImport->setVisible(false);
            btAbbrechen->setVisible(false);
        });
        ok = im.Einlesen(FDatei,
                         [this](int erledigt, int anzahl) {
                             // With an upper limit of 0 the range would be 0 to 0, which Qt shows
                             // as an endless busy bar; qMax avoids that.
                             pbImport->setRange(0, qMax(1, anzahl));
                             pbImport->setValue(erledigt);
                             // The import runs in the window's own thread. Only this call lets the
                             // bar repaint and a click on btAbbrechen arrive before FAbbrechen is
                             // read in the next line.
                             QCoreApplication::processEvents();
                             return !FAbbrechen;
                         },
                         &fehler);
    }
    // By now the guard's block has ended, so the normal cursor is back before any message appears.
    if (!ok) {
        meldung(kLesefehler + QStringLiteral("\r\r") + fehler + QStringLiteral("\rEs wurden keine Daten übernommen."));
        return;
    }
    QString text = im.Zusammenfassung();
    // A cancelled import can still return true; the summary then gets this additional sentence.
    if (FAbbrechen)
        text += QStringLiteral("\r\rDer Datenimport wurde abgebrochen.");
    // Without single messages a plain box is enough; otherwise the summary is shown together with
    // the list.
    if (im.slMessage.isEmpty())
        meldung(text);
    else
        TfrmImportMessage::Execute(this, text, im.slMessage);
}
