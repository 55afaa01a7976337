/*
 * Builds a dialog that exports encrypted grade-book files, either one file for the pupils chosen
 * in three lists or one file per class into a desktop folder. The lists are copied into fields by
 * AuswahlLesen, and schreiben turns those fields and FFileName into two queries and a file. Both
 * ways of saving end in schreiben, which never looks at the widgets, so the fields and the file
 * name must be set before it is called. Vorbereiten has to run first, because it loads the lists,
 * the start folder and the school year and half-year used in the per-class names.
 */
#include "exchange/fExportZLSNotenbuchdatei.h"

#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschExport.h"
#include "exchange/ZLNotenbuchdatei.h"
#include "exchange/fDatenaustausch.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuelerDB.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Folder name below the desktop for the per-class run. The success message of that run spells the
// same name out in its own text, so a rename has to be made in both places.
const QString kOrdner = QStringLiteral("KV7-Notenbuchdateien");
const QString kAlleKlassen = QStringLiteral("ZLS Notenbuchdateien für alle Klassen");

QComboBox *liste(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMaxVisibleItems(20);
    return c;
}

// Refills a list with the entries of vorne first, followed by the values of the given column, and
// selects the first entry. Signals stay blocked until the function returns, so a refill does not
// start AuswahlLesen; the caller has to run it afterwards.
void fuellen(QComboBox *box, const QString &spalte, const QStringList &vorne)
{
    const QSignalBlocker still(box);
    box->clear();
    box->addItems(vorne + SchuelerSpaltenWerte(spalte));
    box->setCurrentIndex(0);
}

} // namespace

// Only creates and connects the widgets: the lists stay empty and the save buttons keep their
// default visibility until Vorbereiten has run. The connection is held as a reference and must
// outlive the dialog.
TfrmExportZLSNotenbuchdatei::TfrmExportZLSNotenbuchdatei(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmExportZLSNotenbuchdatei"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    FDesktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    auto *haupt = new QVBoxLayout(this);
    // The panel holds the lists and the password fields, so that a save can lock all input with a
    // single setEnabled call.
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnMain"));
    auto *p = new QVBoxLayout(FPanel);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(ZLTitleLabel(QStringLiteral("ZLS Notenbuchdateien für Fachlehrer erstellen"),
                              QStringLiteral("lbTitel"), 1.3, FPanel));
    p->addWidget(ZLTextLabel(QStringLiteral("Die Notenbuchdatei enthält die Stammdaten der ausgewählten Schüler, die "
                                      "Fächerliste, die Textbausteine und die Einstellungen der Schule. Fachlehrer "
                                      "tragen darin mit der separaten Notenbuch-App ihre Noten und Beurteilungen ein; "
                                      "die zurückgegebenen Dateien lesen Sie über \"Zeugnisdaten importieren\" in "
                                      "die Notensammlung oder in die Zeugnisse ein."),
                       QStringLiteral("lbInfo"), FPanel));

    auto *g = new QGridLayout;
    g->addWidget(ZLTextLabel(QStringLiteral("Dateikennwort"), QStringLiteral("lbKennwort"), FPanel), 0, 0);
    eKennwort = new QLineEdit(FPanel);
    eKennwort->setObjectName(QStringLiteral("eKennwort"));
    eKennwort->setEchoMode(QLineEdit::Password);
    g->addWidget(eKennwort, 0, 1);
    // Typed twice: a typo would make every file unreadable for its receivers.
    eKennwortWiederholung = new QLineEdit(FPanel);
    eKennwortWiederholung->setObjectName(QStringLiteral("eKennwortWiederholung"));
    eKennwortWiederholung->setEchoMode(QLineEdit::Password);
    eKennwortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    g->addWidget(eKennwortWiederholung, 0, 2);
    lbKennwortHinweis = ZLTextLabel(QStringLiteral("Notendateien werden verschlüsselt gespeichert, Bitte geben Sie dazu ein "
                                             "eigenes Dateikennwort ein."),
                              QStringLiteral("lbKennwortHinweis"), FPanel);
    g->addWidget(lbKennwortHinweis, 1, 0, 1, 3);

    g->addWidget(ZLTitleLabel(QStringLiteral("Schüler auswählen"), QStringLiteral("lbSchuelerAuswahl"), 1.0, FPanel),
                 2, 0, 1, 3);
    g->addWidget(ZLTextLabel(QStringLiteral("Schulform"), QStringLiteral("lbSchulform"), FPanel), 3, 0);
    g->addWidget(ZLTextLabel(QStringLiteral("Stufe"), QStringLiteral("lbStufe"), FPanel), 3, 1);
    g->addWidget(ZLTextLabel(QStringLiteral("Klasse"), QStringLiteral("lbKlasse"), FPanel), 3, 2);
    cbSchuelerSchulform = liste(QStringLiteral("cbSchuelerSchulform"), FPanel);
    cbSchuelerStufe = liste(QStringLiteral("cbSchuelerStufe"), FPanel);
    cbSchuelerKlasse = liste(QStringLiteral("cbSchuelerKlasse"), FPanel);
    cbSchuelerKlasse->setToolTip(QStringLiteral(
        "Klasse auswählen\r\n\r\nKlasse <M>  = alle Schüler, die durch ein Kreuz in der Spalte M markiert sind"));
    g->addWidget(cbSchuelerSchulform, 4, 0);
    g->addWidget(cbSchuelerStufe, 4, 1);
    g->addWidget(cbSchuelerKlasse, 4, 2);
    lbAnzahlSchueler = ZLTextLabel(QString(), QStringLiteral("lbAnzahlSchueler"), FPanel);
    g->addWidget(lbAnzahlSchueler, 5, 0, 1, 3);
    p->addLayout(g);
    p->addStretch(1);
    haupt->addWidget(FPanel, 1);

    auto *fuss = new QHBoxLayout;
    btSpeichern = ZLButton(QStringLiteral("Notenbuchdatei speichern"), QStringLiteral("btSpeichern"), this);
    btSpeichernAlleKlassen = ZLButton(QStringLiteral("Notenbuchdateien für alle Klassen erzeugen"),
                                      QStringLiteral("btSpeichernAlleKlassen"), this);
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    fuss->addWidget(btSpeichern);
    fuss->addWidget(btSpeichernAlleKlassen);
    fuss->addStretch(1);
    fuss->addWidget(btClose);
    haupt->addLayout(fuss);

    // The signal carries the new index, which AuswahlLesen does not take; Qt drops the surplus
    // argument.
    for (QComboBox *box : {cbSchuelerSchulform, cbSchuelerStufe, cbSchuelerKlasse})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmExportZLSNotenbuchdatei::AuswahlLesen);
    // Only the first password field drives the buttons. The repetition is compared when saving, in
    // kennwort().
    connect(eKennwort, &QLineEdit::textChanged, this, &TfrmExportZLSNotenbuchdatei::UpdateButtons);
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmExportZLSNotenbuchdatei::btSpeichernClick);
    connect(btSpeichernAlleKlassen, &QPushButton::clicked, this,
            &TfrmExportZLSNotenbuchdatei::btSpeichernAlleKlassenClick);
    // Closing counts as accepting, which lets Execute store the export folder. Leaving with Escape
    // rejects the dialog, and the folder is not stored.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 380);
}

void TfrmExportZLSNotenbuchdatei::Vorbereiten()
{
    // Without a loaded school the defaults of the fields remain, year 0 and half-year 1, and the
    // per-class names then contain "0-1".
    if (gSchule) {
        FSJ = SchuljahrStartYear(gSchule->Schuljahr);
        FHJ = gSchule->Halbjahr;
    }
    if (gOptions)
        FExportOrdner = gOptions->ReadDBString(QStringLiteral("PROGRAMM"), QStringLiteral("ExportOrdner"), QString());
    fuellen(cbSchuelerSchulform, QStringLiteral("Schulform"), {QStringLiteral("<Alle>")});
    fuellen(cbSchuelerStufe, QStringLiteral("Stufe"), {QStringLiteral("<Alle>")});
    fuellen(cbSchuelerKlasse, QStringLiteral("Klasse"), {QStringLiteral("<Alle>"), QStringLiteral("<M>")});
    // Filling the lists sent no signals, so the fields, the count and the buttons are brought into
    // line here, once for all three lists.
    AuswahlLesen();
}

bool TfrmExportZLSNotenbuchdatei::Execute()
{
    Vorbereiten();
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    // btSpeichernClick may have changed FExportOrdner while the window was open; this is the only
    // place where it is written back to the settings.
    if (gOptions)
        gOptions->WriteDBString(QStringLiteral("PROGRAMM"), QStringLiteral("ExportOrdner"), FExportOrdner);
    return true;
}

void TfrmExportZLSNotenbuchdatei::AuswahlLesen()
{
    FSchulform = OhneAlle(cbSchuelerSchulform->currentText());
    // "<Alle>" is not a number, so toInt gives 0 for it, while an entry "7" gives 7. A stage of 0
    // therefore stands for no choice of stage.
    FStufe = cbSchuelerStufe->currentText().toInt();
    FKlasse = OhneAlle(cbSchuelerKlasse->currentText());
    FAnzahlSchueler = SchuelerAnzahlOderNull(FSchulform, FStufe, FKlasse);
    lbAnzahlSchueler->setText(QString::number(FAnzahlSchueler) + QStringLiteral(" Schüler"));
    UpdateButtons();
}

void TfrmExportZLSNotenbuchdatei::UpdateButtons()
{
    // The count matters only for the single file: with a password and 0 pupils, btSpeichern
    // disappears but the per-class button stays, because that run takes its classes from the
    // database and not from the class list.
    const bool mitKennwort = !eKennwort->text().isEmpty();
    btSpeichernAlleKlassen->setVisible(mitKennwort);
    btSpeichern->setVisible(mitKennwort && FAnzahlSchueler > 0);
    lbKennwortHinweis->setStyleSheet(mitKennwort ? QStringLiteral("color: black") : QStringLiteral("color: red"));
}

QString TfrmExportZLSNotenbuchdatei::KlassenDateiname(int sj, int hj, const QString &klasse)
{
    // The finished name goes through MakeValidFileName as a whole, because the class is a database
    // value that may hold characters a file name cannot.
    return MakeValidFileName(QStringLiteral("Zeugnisnoten ") + QString::number(sj) + QLatin1Char('-') +
                                 QString::number(hj) + QStringLiteral(" Klasse ") + klasse + QLatin1Char('.') +
                                 notenbuch::Endung,
                             false);
}

QString TfrmExportZLSNotenbuchdatei::kennwort()
{
    // UpdateButtons hides both save buttons while the field is empty, so this branch serves code
    // that calls the public methods directly.
    if (eKennwort->text().isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Dateikennwort fehlt"),
                          QStringLiteral("ZLS Notenbuchdateien werden verschlüsselt gespeichert und durch ein Kennwort "
                                         "geschützt.<BR><BR>Bitte wiederholen Sie den Vorgang und geben dabei ein "
                                         "eigenes \"Dateikennwort\" ein."),
                          QStringLiteral("I"));
        return QString();
    }
    // An empty result means stop for both callers, so they need no second message of their own.
    return DateikennwortPruefen(this, eKennwort->text(), eKennwortWiederholung->text(), QString());
}

// Reports nothing to the user and leaves the result to the caller, since the single save and the
// per-class run word their messages differently.
TNotenbuchErgebnis TfrmExportZLSNotenbuchdatei::schreiben(const QString &kennwort)
{
    TNotenbuchAuswahl a;
    // The condition on the ID holds for every stored pupil. It makes the WHERE clause valid even
    // when nothing is selected, and gives the selection's conditions something to be appended to.
    const QString bedingung = QStringLiteral(" WHERE Schueler.ID IS NOT NULL") +
                              SchuelerAuswahlBedingung(QStringLiteral("Schueler"), FSchulform, FStufe, FKlasse, a.Werte);
    a.SchuelerSQL = QStringLiteral("SELECT * FROM Schueler") + bedingung;
    // Uses the same condition and the same a.Werte as the pupil query, so the documents belong to
    // exactly the exported pupils. Changing the condition for one query alone would break that
    // match.
    a.DokumenteSQL = QStringLiteral("SELECT * FROM Dokumente JOIN Schueler ON Dokumente.PID=Schueler.ID") + bedingung;
    return NotenbuchdateiSchreiben(FFileName, kennwort, NotenbuchSchritte(FDB, a));
}

// Works on the fields as they stand and does not read the lists again; btSpeichernClick calls
// AuswahlLesen beforehand for that reason.
bool TfrmExportZLSNotenbuchdatei::WriteGradeBookFileMasterData()
{
    if (FFileName.isEmpty())
        return false;
    const QString k = kennwort();
    if (k.isEmpty())
        return false;
    const TNotenbuchErgebnis e = schreiben(k);
    if (!e.Ok)
        ShowMessageDialog(this, e.Anweisung,
                          MsgText(e.Text) + QStringLiteral("<br><br>Die Datei wurde nicht gespeichert."),
                          QStringLiteral("W"));
    return e.Ok;
}

bool TfrmExportZLSNotenbuchdatei::btSpeichernClick()
{
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Noten exportieren"),
               QDir(FExportOrdner).filePath(QStringLiteral("*.") + notenbuch::Endung),
               QStringLiteral("ZLS Notenbuchdatei (*.zlsnb)")});
    if (datei.isEmpty())
        return false;
    // A typed name "7a" gets the extension appended, whereas "Noten.2019" already has the suffix
    // "2019" and stays as typed.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QLatin1Char('.') + notenbuch::Endung;
    FFileName = datei;
    // Remembered before writing, so the next save dialog starts in this folder even if the write
    // fails.
    FExportOrdner = QFileInfo(datei).absolutePath();
    // The file holds the pupils shown in the window, whatever a per-class run chose last.
    AuswahlLesen();
    bool ok = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (gProg)
            gProg->ShowWaitInfo(QStringLiteral("Notenbuchdatei wird erzeugt"));
        FPanel->setEnabled(false);
        // Runs at the end of this block on every path, exceptions included. The input is therefore
        // unlocked and the cursor normal again before the success message appears.
        const auto zurueck = qScopeGuard([this] {
            FPanel->setEnabled(true);
            if (gProg)
                gProg->HideWaitInfo();
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        });
        ok = WriteGradeBookFileMasterData();
    }
    if (!ok)
        return false;
    ShowMessageDialog(this, QStringLiteral("Daten exportiert"),
                      QStringLiteral("Die Daten wurden in die Datei <B>\"") + MsgText(QFileInfo(datei).fileName()) +
                          QStringLiteral("\"</B> gepeichert."),
                      QStringLiteral("I"));
    accept();
    return true;
}

bool TfrmExportZLSNotenbuchdatei::btSpeichernAlleKlassenClick()
{
    if (ShowQuestionDialog(this, kAlleKlassen,
                           QStringLiteral("<b>Möchten Sie automatisch eine eigene Notenbuchdatei für jede Klasse "
                                          "erstellen?</b><br><br>(Zur Weitergabe von Daten vom Schulbüro an die "
                                          "Klassen- und Fachlehrer)"),
                           QStringLiteral("Notenbuchdateien erstellen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // Read from the database and not from the list box, whose first entries "<Alle>" and "<M>" are
    // not classes.
    const QStringList klassen = SchuelerSpaltenWerte(QStringLiteral("Klasse"));
    if (klassen.isEmpty())
        return false;
    // Checked once before the run, not once per class.
    const QString kw = kennwort();
    if (kw.isEmpty())
        return false;
    const QString ordner = QDir(FDesktopDir).filePath(kOrdner);
    QDir().mkpath(ordner);
    // Brings the fields in line with the lists before FKlasse is saved for later. The loop
    // replaces only FKlasse and FFileName, so the school type and stage chosen in the window also
    // apply to each class file.
    AuswahlLesen();
    const QString klasseVorher = FKlasse;
    const QString dateiVorher = FFileName;
    QStringList fehlgeschlagen;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The loop processes events between classes; with the panel locked, a click on a list
        // cannot start AuswahlLesen and overwrite FKlasse in the middle of the run.
        FPanel->setEnabled(false);
        // Puts back the class and file name that the loop overwrites, so that the fields match the
        // lists again once the run is over.
        const auto zurueck = qScopeGuard([&] {
            FKlasse = klasseVorher;
            FFileName = dateiVorher;
            FPanel->setEnabled(true);
            if (gProg)
                gProg->HideWaitInfo();
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        });
        for (const QString &k : std::as_const(klassen)) {
            // Leavers do not go to subject teachers.
            if (k == QLatin1String("<AB>"))
                continue;
            if (gProg)
                gProg->ShowWaitInfo(QStringLiteral("Notenbuchdatei Klasse ") + k);
            FKlasse = k;
            FFileName = QDir(ordner).filePath(KlassenDateiname(FSJ, FHJ, k));
            const TNotenbuchErgebnis e = schreiben(kw);
            // A failure does not end the run. With 7a, 7b and 7c, where 7b fails, 7c is still
            // written, the closing message names 7b and the method returns false.
            if (!e.Ok) {
                ShowMessageDialog(this, QStringLiteral("Fehler beim Export der Notenbuchdatei ") + k,
                                  MsgText(e.Anweisung) + QStringLiteral("<br><br>") + MsgText(e.Text),
                                  QStringLiteral("W"));
                fehlgeschlagen << k;
            }
            // The loop occupies the GUI thread, so pending repaints are handled here between two
            // classes.
            QCoreApplication::processEvents();
        }
    }
    if (!fehlgeschlagen.isEmpty()) {
        ShowMessageDialog(this, kAlleKlassen,
                          QStringLiteral("Für folgende Klassen konnte keine Notenbuchdatei erstellt werden:<br><br>") +
                              MsgText(fehlgeschlagen.join(QStringLiteral(", "))) +
                              QStringLiteral("<br><br>Die Dateien der übrigen Klassen wurden auf dem Desktop im "
                                             "Ordner \"") +
                              kOrdner + QStringLiteral("\" gespeichert."),
                          QStringLiteral("W"));
    } else {
        ShowMessageDialog(
            this, QStringLiteral("Notenbuchdateien für alle Klassen"),
            QStringLiteral("Für alle Klassen wurden Notenbuchdateien erstellt und auf dem Desktop im Ordner "
                           "\"KV7-Notenbuchdateien\" gespeichert.<br><br>Sie können diese Dateien jetzt an die "
                           "betreffenden Klassen- und Fachlehrer verteilen oder auf einem gemeinsam genutzten "
                           "Online-Speicher zum Download bereitstellen.<br><br>Zum Öffnen der Dateien auf anderen "
                           "Rechnern benötigen die Empfänger das Dateikennwort."),
            QStringLiteral("I"));
    }
    // Opened after a partly failed run as well, since the other classes' files are there; the
    // check covers a folder that could not be created.
    if (QDir(ordner).exists())
        OpenFolder(ordner);
    // Unlike the single save, this leaves the dialog open. The skipped "<AB>" does not count as a
    // failure.
    return fehlgeschlagen.isEmpty();
}
