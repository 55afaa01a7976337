/*
 * Writes the report cards of a chosen year, half year and class to a password-protected file and
 * reads such files back. Vorbereiten fills the three pickers, and each later change of a picker
 * refreshes the class list if needed, the remembered selection and the number of cards, which in
 * turn enables the export button. Reading goes from the file choice by extension to
 * ReadReportCardFile, which decodes the file, lets the user pick cards, imports them and shows the
 * result; the older formats end in an explanation. While the pickers are being filled, FFuellen
 * keeps their signals from starting queries.
 */
#include "exchange/fDatenaustauschKlassendatei.h"

#include "core/DataRecords.h"
#include "core/ZLFortschritt.h"
#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "exchange/ZLZeugnisdatei.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fImportMessage.h"
#include "exchange/fZeugnisDateiEinlesen.h"
#include "platform/db/Connection.h"
#include "platform/formats/Zip.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Names both possible causes, bad data and a wrong password, because the callers show the same
// text for either.
const QString kUngueltig = QStringLiteral(
    "Die ausgewählte Zeugnisdatei enthält keine gültigen Daten, oder das eingegebene Kennwort ist ungültig.");

void einlesenNichtMoeglich(QWidget *owner)
{
    ShowMessageDialog(owner, QStringLiteral("Einlesen nicht möglich"), kUngueltig, QStringLiteral("W"),
                      QStringLiteral("-"));
}

} // namespace

// Builds the window and leaves the year and class pickers empty; Vorbereiten has to run before it
// is shown. The connection is kept as a reference and must outlive the dialog.
TfrmDatenaustauschKlassendatei::TfrmDatenaustauschKlassendatei(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmDatenaustauschKlassendatei"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    // First folder offered for saving and for opening; btImportClick moves it to the folder of the
    // file chosen there.
    FDateiOrdner = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dmData)
        dmData->SetDBFilter(QString());

    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenaustausch"), QStringLiteral("lbTitel"), 1.3, this));
    haupt->addWidget(ZLTextLabel(QStringLiteral("Datenaustausch mit anderen ZLS Klarventa-Anwendern innerhalb der Schule"),
                           QStringLiteral("lbUntertitel"), this));

    // --- [A] writing
    haupt->addWidget(ZLTextLabel(QStringLiteral("[A]  Zeugnissse in Zeugnisdatei speichern"), QStringLiteral("lbA"), this));
    gbExport = new QGroupBox(this);
    gbExport->setObjectName(QStringLiteral("gbExport"));
    auto *ex = new QGridLayout(gbExport);
    ex->addWidget(ZLTextLabel(QStringLiteral("Schuljahr"), QStringLiteral("lbSchuljahr"), gbExport), 0, 0);
    cbSchuljahrZeugnisdatei = new QComboBox(gbExport);
    cbSchuljahrZeugnisdatei->setObjectName(QStringLiteral("cbSchuljahrZeugnisdatei"));
    ex->addWidget(cbSchuljahrZeugnisdatei, 1, 0);
    ex->addWidget(ZLTextLabel(QStringLiteral("Halbjahr"), QStringLiteral("lbHalbjahr"), gbExport), 0, 1);
    cbHalbjahrZeugnisdatei = new QComboBox(gbExport);
    cbHalbjahrZeugnisdatei->setObjectName(QStringLiteral("cbHalbjahrZeugnisdatei"));
    // The order of the entries matters: the half year is taken as index + 1 throughout, so index 0
    // is the first and index 1 the second.
    cbHalbjahrZeugnisdatei->addItems({QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    ex->addWidget(cbHalbjahrZeugnisdatei, 1, 1);
    lbKlasse = ZLTextLabel(QStringLiteral("Klasse"), QStringLiteral("lbKlasse"), gbExport);
    ex->addWidget(lbKlasse, 0, 2);
    cbKlasseZeugnisdatei = new QComboBox(gbExport);
    cbKlasseZeugnisdatei->setObjectName(QStringLiteral("cbKlasseZeugnisdatei"));
    cbKlasseZeugnisdatei->setMaxVisibleItems(20);
    ex->addWidget(cbKlasseZeugnisdatei, 1, 2);
    lbAnzahlZeugnisse = ZLTextLabel(QString(), QStringLiteral("lbAnzahlZeugnisse"), gbExport);
    ex->addWidget(lbAnzahlZeugnisse, 2, 0, 1, 3);
    // Report-card files leave the machine: they are written only with a password.
    ex->addWidget(ZLTextLabel(QStringLiteral("Dateikennwort"), QStringLiteral("lbPasswort"), gbExport), 3, 0);
    ePasswort = new QLineEdit(gbExport);
    ePasswort->setObjectName(QStringLiteral("ePasswort"));
    ePasswort->setEchoMode(QLineEdit::Password);
    ex->addWidget(ePasswort, 3, 1);
    ePasswortWiederholung = new QLineEdit(gbExport);
    ePasswortWiederholung->setObjectName(QStringLiteral("ePasswortWiederholung"));
    ePasswortWiederholung->setEchoMode(QLineEdit::Password);
    ePasswortWiederholung->setPlaceholderText(QStringLiteral("Kennwort wiederholen"));
    ex->addWidget(ePasswortWiederholung, 3, 2);
    btExportZeugnisdatei = ZLButton(QStringLiteral(" Speichern"), QStringLiteral("btExportZeugnisdatei"), gbExport);
    ex->addWidget(btExportZeugnisdatei, 4, 2);
    haupt->addWidget(gbExport);

    // --- [B] reading
    haupt->addWidget(ZLTextLabel(QStringLiteral("[B]  Zeugnisse aus Zeugnisdatei einlesen"), QStringLiteral("lbB"), this));
    auto *gbImport = new QGroupBox(this);
    gbImport->setObjectName(QStringLiteral("gbImport"));
    auto *im = new QHBoxLayout(gbImport);
    btImportZeugnisdatei = ZLButton(QStringLiteral(" Einlesen"), QStringLiteral("btImportZeugnisdatei"), gbImport);
    btDatensicherung = ZLButton(QStringLiteral(" Datensicherung"), QStringLiteral("btDatensicherung"), gbImport);
    im->addWidget(btImportZeugnisdatei);
    im->addWidget(btDatensicherung);
    im->addStretch(1);
    haupt->addWidget(gbImport);
    pbImport = ZLHiddenProgress(haupt, QStringLiteral("pbImport"), this);
    haupt->addStretch(1);

    auto *fuss = new QHBoxLayout;
    fuss->addStretch(1);
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this);
    fuss->addWidget(btClose);
    haupt->addLayout(fuss);

    // True stands for a change of period, after which the classes must be loaded again. The class
    // picker passes false, since reloading its own list would throw away the choice just made.
    connect(cbSchuljahrZeugnisdatei, &QComboBox::currentIndexChanged, this, [this] { auswahlGeaendert(true); });
    connect(cbHalbjahrZeugnisdatei, &QComboBox::currentIndexChanged, this, [this] { auswahlGeaendert(true); });
    connect(cbKlasseZeugnisdatei, &QComboBox::currentIndexChanged, this, [this] { auswahlGeaendert(false); });
    connect(btExportZeugnisdatei, &QPushButton::clicked, this, &TfrmDatenaustauschKlassendatei::WriteReportCardFile);
    connect(btImportZeugnisdatei, &QPushButton::clicked, this, &TfrmDatenaustauschKlassendatei::btImportClick);
    connect(btDatensicherung, &QPushButton::clicked, this, &TfrmDatenaustauschKlassendatei::btDatensicherungClick);
    // Closing with this button accepts the dialog, so Execute returns true; leaving it with Escape
    // rejects it and gives false.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(600, 480);
}

// Can be called again for another selection, as each list is cleared before it is filled. The
// order is year, half year, class, because the class query reads the first two pickers.
void TfrmDatenaustauschKlassendatei::Vorbereiten(const QString &aSchuljahr, int aHalbjahr, const QString &Klasse)
{
    if (gSchule && !gSchule->Gruppenbezeichnung.isEmpty())
        lbKlasse->setText(gSchule->Gruppenbezeichnung);
    FSchuljahrZeugnisdatei = aSchuljahr;
    // Keeps the half year within 1 and 2, so that the index set from it below is valid: 0 becomes
    // 1, and 3 becomes 2.
    FHalbjahrZeugnisdatei = qBound(1, aHalbjahr, 2);
    FKlasseZeugnisdatei = Klasse;

    // Clearing, filling and selecting each send currentIndexChanged. Without this flag every step
    // would query classes and counts for a half-filled selection.
    FFuellen = true;
    QStringList jahre;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT Schuljahr FROM Zeugnisse GROUP BY Schuljahr ORDER BY Schuljahr"));
        while (q.next())
            if (!q.value(0).toString().isEmpty())
                jahre << q.value(0).toString();
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Schuljahre werden nicht angezeigt."));
        // Years read before the error are dropped as well, so that no partial list is offered.
        jahre.clear();
    }
    cbSchuljahrZeugnisdatei->clear();
    cbSchuljahrZeugnisdatei->addItems(jahre);
    if (jahre.contains(aSchuljahr)) {
        cbSchuljahrZeugnisdatei->setCurrentIndex(int(jahre.indexOf(aSchuljahr)));
    } else {
        const QString aktuell = gSchule ? gSchule->Schuljahr : aSchuljahr;
        if (!jahre.contains(aktuell) && !aktuell.isEmpty())
            cbSchuljahrZeugnisdatei->addItem(aktuell);
        cbSchuljahrZeugnisdatei->setCurrentIndex(0);
    }
    cbHalbjahrZeugnisdatei->setCurrentIndex(FHalbjahrZeugnisdatei - 1);
    // Must follow the two selections above, since it reads year and half year from the pickers and
    // not from the parameters.
    klassenFuellen();
    const int k = cbKlasseZeugnisdatei->findText(Klasse);
    // A class that has no cards in this period is not found (-1), and the first entry is taken
    // instead.
    cbKlasseZeugnisdatei->setCurrentIndex(k >= 0 ? k : 0);
    FFuellen = false;
    // Makes up for the signals held back: it takes over what the pickers really show, which may
    // differ from the parameters stored above, and displays the count. False, because the classes
    // have just been loaded.
    auswahlGeaendert(false);
}

// Fills the pickers anew at each call, so years and classes added since the last showing appear.
bool TfrmDatenaustauschKlassendatei::Execute(const QString &aSchuljahr, int aHalbjahr, const QString &Klasse)
{
    Vorbereiten(aSchuljahr, aHalbjahr, Klasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Loads the classes of the period shown in the pickers. The two entries in angle brackets come
// first and are there even when the query fails, so index 0 can be selected in any case.
void TfrmDatenaustauschKlassendatei::klassenFuellen()
{
    QStringList klassen{QStringLiteral("<Alle>"), QStringLiteral("<M>")};
    try {
        // Grouped by level and class, so that every engine takes it; a class
        // met on two levels is listed once, at its first.
        db::Rows q = FDB.query(QStringLiteral("SELECT Stufe, Klasse FROM Zeugnisse WHERE Schuljahr=:Schuljahr AND "
                                               "Halbjahr=:Halbjahr GROUP BY Stufe, Klasse ORDER BY Stufe, Klasse"),
                                {{QStringLiteral("Schuljahr"), cbSchuljahrZeugnisdatei->currentText()},
                                 {QStringLiteral("Halbjahr"), cbHalbjahrZeugnisdatei->currentIndex() + 1}});
        // Cards without a class get no entry of their own here.
        while (q.next()) {
            const QString k = q.value(1).toString();
            if (!k.isEmpty() && !klassen.contains(k))
                klassen << k;
        }
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Klassen werden nicht angezeigt."));
    }
    // The former value is put back instead of false because Vorbereiten calls this with the flag
    // already set. Clearing it here would let the next setCurrentIndex there run auswahlGeaendert
    // too early.
    const bool vorher = FFuellen;
    FFuellen = true;
    cbKlasseZeugnisdatei->clear();
    cbKlasseZeugnisdatei->addItems(klassen);
    // A change of period therefore goes back to the first entry, even if the class chosen before
    // exists in the new period too.
    cbKlasseZeugnisdatei->setCurrentIndex(0);
    FFuellen = vorher;
}

// Common handler of the three pickers. The classes are reloaded first, because that resets the
// class picker and the fields and the count below must use the new value.
void TfrmDatenaustauschKlassendatei::auswahlGeaendert(bool periode)
{
    if (FFuellen)
        return;
    if (periode)
        klassenFuellen();
    FSchuljahrZeugnisdatei = cbSchuljahrZeugnisdatei->currentText();
    FHalbjahrZeugnisdatei = cbHalbjahrZeugnisdatei->currentIndex() + 1;
    FKlasseZeugnisdatei = cbKlasseZeugnisdatei->currentText();
    AnzahlZeigen();
}

// Counts the cards for what the pickers show and returns the number, so that WriteReportCardFile
// can use it as a check. It builds its selection exactly as the export does; change both together,
// or the number shown no longer matches the file.
int TfrmDatenaustauschKlassendatei::AnzahlZeigen()
{
    TZeugnisdateiAuswahl a;
    a.Schuljahr = cbSchuljahrZeugnisdatei->currentText();
    a.Halbjahr = cbHalbjahrZeugnisdatei->currentIndex() + 1;
    a.Klasse = cbKlasseZeugnisdatei->currentText();
    int n = 0;
    try {
        // Without a year, as in a database with no cards and no current year, the count is 0 and
        // no query is sent.
        n = a.Schuljahr.isEmpty() ? 0 : ZeugnisdateiAnzahl(FDB, a);
    } catch (const db::Error &e) {
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Zahl der Zeugnisse wird nicht angezeigt."));
        // A failed count is treated like no cards: the red text appears and the export stays off.
        n = 0;
    }
    if (n == 0) {
        lbAnzahlZeugnisse->setText(
            QStringLiteral("Keine Zeugnisse vorhanden - Bitte zunächst Zeugnisse für diese Klasse anlegen"));
        lbAnzahlZeugnisse->setStyleSheet(QStringLiteral("color: red"));
    } else {
        lbAnzahlZeugnisse->setText(QString::number(n) + QStringLiteral("  Zeugnisse vorhanden"));
        lbAnzahlZeugnisse->setStyleSheet(QStringLiteral("color: black"));
    }
    // Ties the export button to the count, so each path that changes the selection has to end in
    // this method.
    btExportZeugnisdatei->setEnabled(n > 0);
    return n;
}

// The check shows its own warning, so an empty result means the user has already been told why,
// and the caller can stop without a message.
QString TfrmDatenaustauschKlassendatei::kennwort()
{
    return DateikennwortPruefen(
        this, ePasswort->text(), ePasswortWiederholung->text(),
        QStringLiteral("<b>Sie haben kein \"Dateikennwort\" eingegeben.</b><br><br>Die Zeugnisdatei enthält "
                       "komplette Zeugnisse und Schülerdaten und wird deshalb nur verschlüsselt "
                       "gespeichert.<br><br>Bitte geben Sie ein Dateikennwort ein und wiederholen Sie es im Feld "
                       "daneben."));
}

// Goes through count, password and target file in this order; each of them can end the export with
// false before anything is written.
bool TfrmDatenaustauschKlassendatei::WriteReportCardFile()
{
    // Counts again at the click, since cards may have been deleted since the number was last
    // shown.
    if (AnzahlZeigen() == 0)
        return false;
    const QString k = kennwort();
    if (k.isEmpty())
        return false;
    TZeugnisdateiAuswahl a;
    a.Schuljahr = cbSchuljahrZeugnisdatei->currentText();
    a.Halbjahr = cbHalbjahrZeugnisdatei->currentIndex() + 1;
    a.Klasse = cbKlasseZeugnisdatei->currentText();

    // Year 2024/2025, half year 1 and class 5a suggest the name KV7_S2024-1_5a.kvx; left(4) takes
    // the first year and keeps the slash out of the file name.
    const QString datei = ZeugnisdateiZiel(this, FDateiOrdner,
                                           QStringLiteral("KV7_S") + a.Schuljahr.left(4) + QLatin1Char('-') +
                                               QString::number(a.Halbjahr) + QLatin1Char('_') + a.Klasse +
                                               QStringLiteral(".kvx"));
    if (datei.isEmpty())
        return false;

    // Password and selection cannot be edited while the file is being written. Both this and the
    // wait cursor are undone before the result is looked at, so the messages below appear with the
    // normal cursor.
    gbExport->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString fehler;
    const int n = ZeugnisdateiSchreiben(FDB, a, datei, k, {}, &fehler);
    QApplication::restoreOverrideCursor();
    gbExport->setEnabled(true);
    // A negative result is the sign of failure, with the reason in `fehler`; any other number
    // counts as written.
    if (n < 0) {
        ZeugnisdateiDatenfehler(this, fehler, QStringLiteral("W"), QStringLiteral("-"));
        return false;
    }
    ZeugnisdateiGespeichert(this, QStringLiteral("Zeugnisdatei wurde gespeichert"), datei, true);
    return true;
}

// True only when a file of the current format was read through to its result window; a refused,
// cancelled or older file gives false.
bool TfrmDatenaustauschKlassendatei::btImportClick()
{
    // Checked before the file choice, so nobody picks a file and types a password for a database
    // that cannot be changed. Either the connection or the program's own setting is enough to
    // refuse.
    if (FDB.isReadOnly() || (gProg && gProg->ReadOnly)) {
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgeschützt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Es können keine "
                                         "Daten eingelesen werden."),
                          QStringLiteral("I"));
        return false;
    }
    const QString datei = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Zeugnisdatei auswählen"), FDateiOrdner,
               QStringLiteral("ZLS Zeugnisdatei (*.kvx *.kv6 *.kv5);;Zeugnisdatei ZLS Klarventa 7 (*.kvx);;"
                              "Zeugnisdatei ZLS Klarventa 6 (*.kv6);;Zeugnisdatei ZLS Klarventa 5 (*.kv5)")});
    if (datei.isEmpty())
        return false;
    // Remembered as soon as a file is chosen, even if reading it fails later.
    FDateiOrdner = QFileInfo(datei).absolutePath();
    btImportZeugnisdatei->setEnabled(false);
    btClose->setEnabled(false);
    // The ways out below are several, and the guard restores the buttons and hides the progress
    // bar on each of them, including an exception. Close is off meanwhile so that the button
    // cannot end the dialog during an import.
    const auto zurueck = qScopeGuard([this] {
        btImportZeugnisdatei->setEnabled(true);
        btClose->setEnabled(true);
        pbImport->setVisible(false);
    });
    // Upper case makes .kvx and .KVX equal. The extension alone selects the reader; the content is
    // checked there.
    const QString endung = QFileInfo(datei).suffix().toUpper();
    if (endung == QLatin1String("KVX"))
        return ReadReportCardFile(datei);
    // The older formats are merely explained and not imported, so this branch goes on to return
    // false.
    if (endung == QLatin1String("KV6") || endung == QLatin1String("KV5"))
        ReadLegacyReportCardFile(datei);
    return false;
}

// Decodes the whole file first, then lets the user choose, and touches the database only after
// that. Giving up at the password or at the selection therefore leaves the data unchanged.
bool TfrmDatenaustauschKlassendatei::ReadReportCardFile(const QString &AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        return false;
    // Reset before the first step that can fail, so that after a failed read the counters show
    // zero and not the numbers of the file before.
    AnzInsertSchueler = AnzEditSchueler = AnzInsertZeugnis = AnzEditZeugnis = 0;
    slMessage.clear();
    const QString name = QFileInfo(AFileName).fileName();
    QString fehler;
    // The password is asked for through the callback, when the reader wants it. Returning nullopt
    // means none was given, which covers an empty entry as well as a null gProg.
    const std::optional<QList<QSqlRecord>> zeilen = ZeugnisdateiLesen(
        AFileName,
        [&name]() -> std::optional<QString> {
            const QString k = gProg ? gProg->ZLGetKennwort(QStringLiteral("Dateikennwort"),
                                                           QStringLiteral("Bitte geben Sie das Kennwort zum Öffnen "
                                                                          "der Datei \"") +
                                                               name + QStringLiteral("\" ein."))
                                    : QString();
            if (k.isEmpty())
                return std::nullopt;
            return k;
        },
        &fehler);
    // No rows and an empty `fehler` ends quietly. With an error text, the fixed message is shown
    // and not the text itself.
    if (!zeilen) {
        if (!fehler.isEmpty())
            einlesenNichtMoeglich(this);
        return false;
    }
    QStringList auswahl;
    {
        // The inner block destroys the selection window before the import starts.
        TfrmZeugnisDateiEinlesen w(this);
        w.lbTitel->setText(QStringLiteral("Die Zeugnisdatei \"") + name +
                           QStringLiteral("\" enthält folgende Zeugnisse:"));
        if (!w.execute(*zeilen, auswahl))
            return false;
    }
    // The selection comes back as text and is turned into a set of numbers: "3" and "7" become {3,
    // 7}, and a number listed twice counts once.
    QSet<int> gewaehlt;
    for (const QString &s : std::as_const(auswahl))
        gewaehlt.insert(s.toInt());
    // The range covers all rows of the file and not just the chosen ones, matching Einlesen, which
    // is handed the full list together with the set.
    pbImport->setRange(0, int(zeilen->size()));
    pbImport->setValue(0);
    pbImport->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TZeugnisdateiImport im(FDB);
    {
        // Lives just as long as the import, so it is gone before the result window opens. Its
        // answer to each step is passed back to Einlesen through the callback.
        TZLFortschritt lauf(QStringLiteral("Zeugnisdatei einlesen"), zeilen->size());
        im.Einlesen(*zeilen, gewaehlt, [this, &lauf](int n) {
            pbImport->setValue(n);
            return lauf.Schritt(n);
        });
    }
    QApplication::restoreOverrideCursor();
    pbImport->setVisible(false);
    AnzahlZeigen(); // the read may have added cards of the period shown
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    // The importer is local to this call; its counters and messages are copied so that they can
    // still be read from the dialog afterwards.
    AnzInsertSchueler = im.AnzInsertSchueler;
    AnzEditSchueler = im.AnzEditSchueler;
    AnzInsertZeugnis = im.AnzInsertZeugnis;
    AnzEditZeugnis = im.AnzEditZeugnis;
    slMessage = im.slMessage;
    TfrmImportMessage::Execute(this, im.Zusammenfassung(), slMessage, im.Ueberschrift());
    // Says that the import ran, not that it changed anything: the counters may all be zero.
    return true;
}

// Imports nothing. It tells a real file of an older format from a damaged or foreign one, so that
// the user learns whether a newly saved file would help.
void TfrmDatenaustauschKlassendatei::ReadLegacyReportCardFile(const QString &AFileName)
{
    // The archive comment has to fit the extension: a KV6 file renamed to .kv5 is expected to say
    // KV5_Zeugnisse and is reported as invalid.
    const QString kommentar = QFileInfo(AFileName).suffix().toUpper() == QLatin1String("KV5")
                                  ? QStringLiteral("KV5_Zeugnisse")
                                  : QStringLiteral("KV6_Zeugnisse");
    formats::ZipReader zip;
    // Set before open, so that the limits already hold while the archive is being opened.
    zip.setLimits(formats::ZipLimits::reportCardFiles());
    if (!zip.open(AFileName) || zip.comment() != kommentar) {
        einlesenNichtMoeglich(this);
        return;
    }
    // The inner tables are the former database engine's own files under a
    // password this program does not have: they cannot be read here.
    ShowMessageDialog(this, QStringLiteral("Einlesen nicht möglich"),
                      QStringLiteral("Die Zeugnisdatei <b>\"") + MsgText(QFileInfo(AFileName).fileName()) +
                          QStringLiteral("\"</b> wurde mit ZLS Klarventa 5 oder 6 erstellt. Zeugnisdateien dieser "
                                         "Versionen können nicht mehr eingelesen werden.<br><br>Bitte lassen Sie "
                                         "die Zeugnisse mit ZLS Klarventa 7 erneut als Zeugnisdatei (*.kvx) "
                                         "speichern."),
                      QStringLiteral("W"), QStringLiteral("-"));
}

// The backup starts once the notice has been closed; without dmData the notice is all that
// happens.
void TfrmDatenaustauschKlassendatei::btDatensicherungClick()
{
    ShowMessageDialog(this, QStringLiteral("Wichtig: Datensicherung anlegen"),
                      QStringLiteral("Zur Sicherheit sollten Sie vor dem Einlesen von Daten immer eine aktuelle "
                                     "Sicherung ihrer eigenen Datenbank anlegen.<BR><BR>Bei Problemen können Sie "
                                     "damit über \"Datei>Datensicherung>Wiederherstellen\" jederzeit zum alten Zustand "
                                     "vor dem Einlesen der Daten zurückkehren."),
                      QStringLiteral("I"));
    if (dmData)
        dmData->DBAutoBackup();
}
