/*
 * Saves the report cards of chosen pupils, with optional school data, text blocks and forms, to a
 * password-protected .kvx file for other schools. In the main window AnzahlZeigen copies the three
 * lists into FKlasse, FAbgangsdatum and FAbgangsschule and counts the cards.
 * WriteReportCardFileForSchools works from these fields: it first collects the cards, then shows
 * them in TfrmZeugnisDateiSpeichern, where extras and password are set, and finally asks for the
 * target and saves. The AExport values and ADateiPasswortExport outlast that second window and
 * preset it the next time.
 */
#include "exchange/fExportZeugnisseSchueler.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The parent owns the field. The object name is set by hand because the field is made here and not
// by one of the ZL helpers.
QLineEdit *kennwortFeld(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Distinct non-empty values of a pupil column, as shown in a list (dates as dd.MM.yyyy).
QStringList werte(db::Connection &c, const QString &spalte, bool datum)
{
    QStringList out;
    try {
        // The column name becomes part of the SQL text, since a name cannot be bound like a value.
        // spalte must therefore be a fixed column name, as in the calls below, and never something
        // typed in.
        db::Rows q = c.query(QStringLiteral("SELECT %1 FROM Schueler WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %1")
                                  .arg(spalte));
        while (q.next()) {
            QString t = q.value(0).toString().trimmed();
            if (datum) {
                // The stored value is turned into a date first, so 31 July 2024 is listed as
                // "31.07.2024". A value that gives no valid date becomes empty and drops out
                // below. The order remains that of the stored values.
                const QDate d = AustauschDatum(q.value(0));
                t = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
            }
            // GROUP BY compares the stored values; after trimming or date conversion two of them
            // can read the same, for example "5a" and "5a " with a blank.
            if (!t.isEmpty() && !out.contains(t))
                out << t;
        }
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(nullptr, e, QStringLiteral("Die Auswahllisten werden nicht angezeigt."));
        // Drops what was read before the error, so that no partial list passes for a full one. The
        // callers still show their fixed entries.
        out.clear();
    }
    return out;
}

} // namespace

// ============================================================== confirmation

TfrmZeugnisDateiSpeichern::TfrmZeugnisDateiSpeichern(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZeugnisDateiSpeichern"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Ausgewählte Zeugnisse in Zeugnisdatei speichern"),
                                  QStringLiteral("lbHeader"), 1.3, this));
    haupt->addWidget(ZLTextLabel(QStringLiteral("Die Zeugnisdatei enthält folgende Zeugnisse:"), QStringLiteral("lbTitel"), this));
    sgZeugnisse = new ui::StringGrid(this);
    sgZeugnisse->setObjectName(QStringLiteral("sgZeugnisse"));
    ZeugnisGridEinrichten(sgZeugnisse, false);
    haupt->addWidget(sgZeugnisse, 1);

    auto *unter = new QGridLayout;
    unter->addWidget(ZLTextLabel(QStringLiteral("Zusätzliche Daten in Zeugnisdatei einfügen"), QStringLiteral("lbExtras"), this),
                     0, 0);
    // The caller sets these boxes and the two password fields before execute and reads them back
    // afterwards; the window itself does nothing with the boxes.
    cbSchuldaten = ZLCheckBox(QStringLiteral(" Schuldaten einfügen"), QStringLiteral("cbSchuldaten"), this);
    cbTextbausteine =
        ZLCheckBox(QStringLiteral(" Textbausteinsammlung einfügen"), QStringLiteral("cbTextbausteine"), this);
    cbFormulare = ZLCheckBox(QStringLiteral(" Eigene Zeugnisformulare einfügen"), QStringLiteral("cbFormulare"), this);
    unter->addWidget(cbSchuldaten, 1, 0);
    unter->addWidget(cbTextbausteine, 2, 0);
    unter->addWidget(cbFormulare, 3, 0);
    unter->addWidget(ZLTextLabel(QStringLiteral("Dateikennwort (Datenschutz)"), QStringLiteral("lbKennwort"), this), 0, 1);
    eDateikennwort = kennwortFeld(QStringLiteral("eDateikennwort"), this);
    eDateikennwortWiederholung = kennwortFeld(QStringLiteral("eDateikennwortWiederholung"), this);
    eDateikennwortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    unter->addWidget(eDateikennwort, 1, 1);
    unter->addWidget(eDateikennwortWiederholung, 2, 1);
    unter->addWidget(ZLTextLabel(QStringLiteral("Die Zeugnisdatei wird verschlüsselt und lässt sich nur durch Eingabe des "
                                          "Kennworts öffnen."),
                           QStringLiteral("lbKennwortInfo"), this),
                     3, 1);
    haupt->addLayout(unter);

    auto *fuss = new QHBoxLayout;
    btVorschau = ZLButton(QStringLiteral(" Vorschau"), QStringLiteral("btVorschau"), this);
    btHilfe = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("btHilfe"), this);
    btWeiter = ZLButton(QStringLiteral(" Weiter"), QStringLiteral("btWeiter"), this);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    fuss->addWidget(btVorschau);
    fuss->addWidget(btHilfe);
    fuss->addStretch(1);
    fuss->addWidget(btWeiter);
    fuss->addWidget(btAbbrechen);
    haupt->addLayout(fuss);

    connect(btVorschau, &QPushButton::clicked, this, &TfrmZeugnisDateiSpeichern::Vorschau);
    // A double click does the same as the preview button; the lambda drops the model index, which
    // Vorschau does not take.
    connect(sgZeugnisse, &QAbstractItemView::doubleClicked, this, [this] { Vorschau(); });
    connect(btHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Zeugnisse in Zeugnisdatei speichern"),
            QStringLiteral(
                "Eine Zeugnisdatei (*.kvx) enthält die vollständigen Zeugnisse (inkl. Formular) der ausgewählten "
                "Schüler.<BR><BR>Zur bequemen Übertragung der aktuellen Schuljahrseinstellungen vom Schulbüro auf "
                "die Privatrechner können Sie zusätzlich Schuldaten, Textbausteinsammlung und Eigene "
                "Zeugnisformulare in die Zeugnisdatei einfügen.<BR><BR>Zum Schutz der Daten bei Übertragung per "
                "USB-Stick oder E-Mail wird die Zeugnisdatei mit einem Dateikennwort verschlüsselt.<BR><BR>Andere "
                "ZLS Klarventa-Anwender können die Zeugnisse und Zusatzdaten über \"Zeugnisdatei einlesen\" auf "
                "ihrem Rechnern einlesen."),
            QStringLiteral("I"));
    });
    // Closes only with an accepted password. With an empty result the window stays open and the
    // entries can be corrected.
    connect(btWeiter, &QPushButton::clicked, this, [this] {
        if (!Kennwort().isEmpty())
            accept();
    });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 600);
}

// Keeps the records beside the grid, because Vorschau needs them to show the card behind a row.
void TfrmZeugnisDateiSpeichern::Fuellen(const QList<QSqlRecord> &zeilen)
{
    FZeilen = zeilen;
    ZeugnisGridFuellen(sgZeugnisse, zeilen, QStringLiteral(". HJ   Kl. "));
}

// The password is tested once more after the window closes, so true guarantees a usable one even
// if the window was accepted by another way than btWeiter. After a cancel the test is skipped and
// no message about the password appears.
bool TfrmZeugnisDateiSpeichern::execute(const QList<QSqlRecord> &zeilen)
{
    Fuellen(zeilen);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !Kennwort().isEmpty();
}

// DateikennwortPruefen compares both entries and is given the text for a missing password. Both
// places that call this method take an empty result as a refusal.
QString TfrmZeugnisDateiSpeichern::Kennwort()
{
    return DateikennwortPruefen(this, eDateikennwort->text(), eDateikennwortWiederholung->text(),
                                QStringLiteral("<b>Sie haben kein \"Dateikennwort\" eingegeben.</b><br><br>Die "
                                               "Zeugnisdatei verlässt die Schule und wird deshalb nur verschlüsselt "
                                               "gespeichert.<br><br>Bitte geben Sie ein Dateikennwort ein und "
                                               "wiederholen Sie es im Feld darunter."));
}

bool TfrmZeugnisDateiSpeichern::Vorschau()
{
    // Row 0 holds the headings, so a card is selected only from row 1 on; otherwise the result is
    // false and no preview opens. The ID is read from column SpID of the reading window, so both
    // windows must keep the same grid columns.
    const int row = sgZeugnisse->currentGridRow();
    return row > 0 &&
           ZeugnisVorschau(this, FZeilen, sgZeugnisse->grid()->cell(row, TfrmZeugnisDateiEinlesen::SpID));
}

// ============================================================== the window

TfrmExportZeugnisseSchueler::TfrmExportZeugnisseSchueler(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmExportZeugnisseSchueler"));
    setWindowTitle(ZLProgName());
    // The folder proposed for the file when WriteReportCardFileForSchools asks for the target.
    FDateiOrdner = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenaustausch mit anderen Schulen"), QStringLiteral("lbTitel"), 1.3,
                                  this));
    haupt->addWidget(ZLTextLabel(
        QStringLiteral("Hier können Sie eine Zeugnisdatei (*.kvx) erstellen, die sämtliche Zeugnisse ausgewählter "
                       "Schüler enthält. Diese können Sie an nachfolgende Schulen weitergeben und dort über "
                       "\"Import>Zeugnisse einlesen\" importieren.\r\n\r\nWählen Sie die Klasse, der die Schüler "
                       "aktuell zugeordnet sind (Schüler>Schülerdaten) oder markieren Sie einzelne Schüler durch "
                       "Ankreuzen der Spalte <M> in der Schülertabelle .\r\n\r\nDie Zeugnisdatei enthält die "
                       "aktuellen und alle früheren Zeugnisse der ausgewählten Schüler."),
        QStringLiteral("lbInfo"), this));
    auto *listen = new QGridLayout;
    lbKlasse = ZLTextLabel(QStringLiteral("Klasse"), QStringLiteral("lbKlasse"), this);
    listen->addWidget(lbKlasse, 0, 0);
    listen->addWidget(ZLTextLabel(QStringLiteral("Abgangdatum *"), QStringLiteral("lbAbgangsdatum"), this), 0, 1);
    listen->addWidget(ZLTextLabel(QStringLiteral("Abgangschule *"), QStringLiteral("lbAbgangsschule"), this), 0, 2);
    // The three lists stay empty here; Vorbereiten fills them from the database.
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbAbgangsdatum = new QComboBox(this);
    cbAbgangsdatum->setObjectName(QStringLiteral("cbAbgangsdatum"));
    cbAbgangsschule = new QComboBox(this);
    cbAbgangsschule->setObjectName(QStringLiteral("cbAbgangsschule"));
    listen->addWidget(cbKlassen, 1, 0);
    listen->addWidget(cbAbgangsdatum, 1, 1);
    listen->addWidget(cbAbgangsschule, 1, 2);
    listen->addWidget(ZLTextLabel(QStringLiteral("* Angaben unter Schüler>Schülerdaten<Unterricht"), QStringLiteral("lbHinweis"),
                            this),
                      2, 0, 1, 3);
    haupt->addLayout(listen);
    lbAnzahl = ZLTextLabel(QString(), QStringLiteral("lbAnzahl"), this);
    haupt->addWidget(lbAnzahl);
    haupt->addStretch(1);
    btSave = ZLButton(QStringLiteral(" Exportieren"), QStringLiteral("btSave"), this);
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    ZLButtonRow(haupt, {btSave, btClose});
    // A change in any of the three lists recounts at once, so label and save button fit the choice
    // shown.
    for (QComboBox *box : {cbKlassen, cbAbgangsdatum, cbAbgangsschule})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmExportZeugnisseSchueler::AnzahlZeigen);
    connect(btSave, &QPushButton::clicked, this, &TfrmExportZeugnisseSchueler::WriteReportCardFileForSchools);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 380);
}

void TfrmExportZeugnisseSchueler::Vorbereiten(const QString &aKlasse)
{
    // Schools with their own word for a class see it above the list; without one the label set in
    // the constructor stays.
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung);
    // The blockers hold until the method returns. Without them clearing and filling would call
    // AnzahlZeigen several times on half-filled lists, hence the explicit call at the end.
    const QSignalBlocker b1(cbKlassen), b2(cbAbgangsdatum), b3(cbAbgangsschule);
    cbKlassen->clear();
    // "<M>" comes before "<alle>", so index 0 means the marked pupils and the first class is at
    // index 2.
    cbKlassen->addItems(QStringList{QStringLiteral("<M>"), QStringLiteral("<alle>")} +
                        werte(FDB, QStringLiteral("Klasse"), false));
    // No class or "*" selects "<M>". A class missing from the list gives -1 and an empty text,
    // which AnzahlZeigen counts as 0 cards, so nothing can be exported by mistake.
    cbKlassen->setCurrentIndex(aKlasse.isEmpty() || aKlasse == QLatin1String("*") ? 0 : cbKlassen->findText(aKlasse));
    cbAbgangsdatum->clear();
    // The dates must be listed as dd.MM.yyyy, because AnzahlZeigen reads the chosen text back in
    // this format.
    cbAbgangsdatum->addItems(QStringList{QStringLiteral("<alle>")} + werte(FDB, QStringLiteral("Abgangdatum"), true));
    cbAbgangsdatum->setCurrentIndex(0);
    cbAbgangsschule->clear();
    cbAbgangsschule->addItems(QStringList{QStringLiteral("<alle>")} + werte(FDB, QStringLiteral("Abgangschule"), false));
    cbAbgangsschule->setCurrentIndex(0);
    cbKlassen->setFocus();
    AnzahlZeigen();
}

// Neither button accepts the window, so the result does not tell whether a file was written.
bool TfrmExportZeugnisseSchueler::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

namespace {

// Used for counting and for writing alike, so that both work with the same conditions. A new
// condition belongs here, or the number shown would differ from the content of the file.
TZeugnisdateiAuswahl auswahlVon(const QString &klasse, const QDate &abgang, const QString &schule)
{
    TZeugnisdateiAuswahl a;
    a.Schuelerweise = true;
    a.Klasse = klasse;
    a.Abgangdatum = abgang;
    a.Abgangschule = schule;
    return a;
}

} // namespace

// Also the place where the fields used for writing are set: WriteReportCardFileForSchools calls it
// first and then reads FKlasse, FAbgangsdatum and FAbgangsschule.
int TfrmExportZeugnisseSchueler::AnzahlZeigen()
{
    FKlasse = cbKlassen->currentText();
    // "<alle>" at index 0 becomes an invalid date, meaning no condition; "31.07.2024" becomes that
    // day.
    FAbgangsdatum = cbAbgangsdatum->currentIndex() > 0
                        ? QDate::fromString(cbAbgangsdatum->currentText(), QStringLiteral("dd.MM.yyyy"))
                        : QDate();
    // Unlike the date, "<alle>" is passed on here as text, and so it is for the class.
    FAbgangsschule = cbAbgangsschule->currentText();
    int n = 0;
    try {
        // No class chosen (a class given that the list lacks): nothing.
        n = FKlasse.isEmpty() ? 0 : ZeugnisdateiAnzahl(FDB, auswahlVon(FKlasse, FAbgangsdatum, FAbgangsschule));
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Zahl der Zeugnisse wird nicht angezeigt."));
        // After a database error the count is 0, which disables the save button below and ends
        // WriteReportCardFileForSchools early.
        n = 0;
    }
    lbAnzahl->setText(QStringLiteral("Klasse ") + FKlasse + QStringLiteral(":   ") + QString::number(n) +
                      QStringLiteral(" Zeugnisse"));
    btSave->setEnabled(n > 0);
    return n;
}

bool TfrmExportZeugnisseSchueler::WriteReportCardFileForSchools()
{
    if (AnzahlZeigen() == 0)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Holds the collected cards and a working folder for the steps below, so it has to live until
    // Speichern is done.
    TZeugnisdateiNeu neu;
    QString fehler;
    // The cards are collected before the questions, because the confirmation window lists exactly
    // these rows. A negative result is an error with its cause in fehler.
    const int n = neu.TabelleSchreiben(FDB, auswahlVon(FKlasse, FAbgangsdatum, FAbgangsschule), &fehler);
    QApplication::restoreOverrideCursor();
    if (n < 0) {
        ZeugnisdateiDatenfehler(this, fehler, QStringLiteral("I"), QStringLiteral("signal"));
        return false;
    }
    QString kennwort;
    {
        TfrmZeugnisDateiSpeichern dialog(this);
        dialog.cbSchuldaten->setChecked(AExportSchuldaten);
        dialog.cbTextbausteine->setChecked(AExportTextbausteine);
        dialog.cbFormulare->setChecked(AExportFormulare);
        dialog.eDateikennwort->setText(ADateiPasswortExport);
        dialog.eDateikennwortWiederholung->setText(ADateiPasswortExport);
        const bool ok = dialog.execute(neu.Zeilen());
        // Read back before ok is looked at, so the ticks are kept after a cancel as well.
        AExportSchuldaten = dialog.cbSchuldaten->isChecked();
        AExportTextbausteine = dialog.cbTextbausteine->isChecked();
        AExportFormulare = dialog.cbFormulare->isChecked();
        // Remembered only if both entries agree, since the one value fills both fields the next
        // time; a typing error would otherwise look confirmed. Differing entries clear it.
        ADateiPasswortExport =
            dialog.eDateikennwort->text() == dialog.eDateikennwortWiederholung->text() ? dialog.eDateikennwort->text()
                                                                                       : QString();
        if (!ok)
            return false;
        // Copied because the window is destroyed at the end of this block. After a true result
        // from execute it is not empty.
        kennwort = dialog.eDateikennwort->text();
    }

    // The window chooses no period: the current school year and half-year name the file.
    QString klasse = FKlasse;
    // Replaces or removes characters that Windows does not allow in file names: "5a/b" becomes
    // "5a_b" and "<M>" becomes "M".
    klasse.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    klasse.replace(QLatin1Char(':'), QLatin1Char('_')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    // For the school year "2023/24", half-year 2 and class 5a the proposal is
    // "KV7_S2023-2_5a.kvx". Without a school record the year is left out and the half-year is 1.
    // An empty result ends the export with nothing saved.
    const QString datei = ZeugnisdateiZiel(
        this, FDateiOrdner,
        QStringLiteral("KV7_S") + (gSchule ? gSchule->Schuljahr.left(4) : QString()) + QLatin1Char('-') +
            QString::number(gSchule ? gSchule->Halbjahr : 1) + QLatin1Char('_') + klasse + QStringLiteral(".kvx"));
    if (datei.isEmpty())
        return false;

    QList<TZeugnisdateiExtra> extras;
    // Ends in a slash, so file names can be appended directly. Without the data module it is
    // empty, and the extras from the database folder are skipped.
    const QString dbOrdner = dmData ? dmData->GetDBDir() + QLatin1Char('/') : QString();
    // Pairs the name inside the file with the source path. A source that does not exist is left
    // out without a message, so a ticked extra is no guarantee that it is in the file.
    auto dazu = [&extras](const QString &eintrag, const QString &pfad) {
        if (!pfad.isEmpty() && QFileInfo::exists(pfad))
            extras.append({eintrag, pfad});
    };
    if (AExportTextbausteine && !dbOrdner.isEmpty())
        dazu(QStringLiteral("textbausteine.tbs"), dbOrdner + QStringLiteral("textbausteine.tbs"));
    if (AExportSchuldaten) {
        // The school record is written for the file only, never into the database folder.
        if (gSchule && !neu.Ordner().isEmpty()) {
            const QString xml = neu.Ordner() + QStringLiteral("/Schuldaten.xml");
            // No result is checked here; dazu adds the file only if it exists afterwards.
            gSchule->SaveDataXML(xml);
            dazu(QStringLiteral("Schuldaten.xml"), xml);
        }
        if (!dbOrdner.isEmpty())
            for (const QString &name :
                 {QStringLiteral("schule.ini"), QStringLiteral("Zeugniskopf.wdv"), QStringLiteral("Briefkopf.wdv")})
                dazu(name, dbOrdner + name);
    }
    // This extra is a whole folder; the existence test in dazu accepts folders too. TemplateDir
    // has to end in a separator, as the name is appended directly.
    if (AExportFormulare && gProg)
        dazu(QStringLiteral("Eigene Zeugnisformulare"), gProg->TemplateDir() + QStringLiteral("Eigene Zeugnisformulare"));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only this step writes to the chosen path, so each earlier return leaves the target untouched
    // by this method.
    const bool ok = neu.Speichern(datei, kennwort, extras, &fehler);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessageDialog(this, QStringLiteral("Zeugnisdatei nicht gespeichert"),
                          QStringLiteral("Die Zeugnisdatei konnte nicht gespeichert werden.<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    ZeugnisdateiGespeichert(this, QStringLiteral("Zeugnisdatei gespeichert"), datei, false);
    // The one way to true: cards collected, password and target given, file saved.
    return true;
}
