/*
 * Lets the user look into an opened exchange file and choose which of its parts are imported. The
 * constructor builds two pages, then checks which tables the file has and enables the matching
 * checkboxes, preview buttons and subject list. The user goes from the info page to the choice
 * page and confirms there, and btnOKClick decides at each press whether the dialog may close. The
 * widgets themselves hold the choices: one handler shows or hides the dependent controls, and
 * Optionen turns the ticks into the options record. No data is imported here; just the mode for
 * known pupils is remembered in the settings.
 */
#include "exchange/fDatenaustauschDLGImport.h"

#include "core/Data.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/PrintSelection.h"
#include "core/fZLDBServerLoginDaten.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/report/DataSource.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Placeholder row for an empty subject list. NotenFilter skips entries that contain '<', so the
// angle bracket in this text is what keeps the row out of the filter.
const QString kKeineNoten = QStringLiteral("<keine Notensammlung enthalten>");

// Bold is used for the switches for complete report cards and for single grades;
// ReadExchangeFileInfo takes it away again when the file lacks the table behind the switch.
QCheckBox *schalter(const QString &text, const QString &name, QWidget *parent, bool fett = false)
{
    auto *cb = new QCheckBox(text, parent);
    cb->setObjectName(name);
    if (fett) {
        QFont f = cb->font();
        f.setBold(true);
        cb->setFont(f);
    }
    return cb;
}

} // namespace

// Keeps a reference to `datei` and queries it again for each preview, so the connection must stay
// open and outlive the dialog. The widgets are made first and the file is read at the end, because
// ReadExchangeFileInfo and the two handlers write straight into them.
TfrmDatenaustauschDLGImport::TfrmDatenaustauschDLGImport(db::Connection &datei, const QString &importFile,
                                                         QWidget *parent)
    : QDialog(parent), FDatei(datei), FImportFile(importFile)
{
    setObjectName(QStringLiteral("frmDatenaustauschDLGImport"));
    setWindowTitle(QLatin1Char(' ') + (gProg ? gProg->PName : QString()));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenaustauschdatei einlesen  (") +
                                      QFileInfo(importFile).fileName() + QLatin1Char(')'),
                                  QStringLiteral("lbTitel"), 1.2, this));
    lbImportDB = new QLabel(this);
    lbImportDB->setObjectName(QStringLiteral("lbImportDB"));
    haupt->addWidget(lbImportDB);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    haupt->addWidget(pages, 1);

    tbsDateiInfo = new QWidget(pages);
    tbsDateiInfo->setObjectName(QStringLiteral("tbsDateiInfo"));
    auto *info = new QVBoxLayout(tbsDateiInfo);
    eText = new QPlainTextEdit(tbsDateiInfo);
    eText->setObjectName(QStringLiteral("eText"));
    eText->setReadOnly(true);
    info->addWidget(eText, 1);
    info->addWidget(
        new QLabel(QStringLiteral("Inhalt der Datenaustauschdatei vor dem Einlesen prüfen"), tbsDateiInfo));
    auto *vorschau = new QHBoxLayout;
    btVorschauSchuelerdaten =
        ZLButton(QStringLiteral("Schüler"), QStringLiteral("btVorschauSchuelerdaten"), tbsDateiInfo);
    btVorschauNotensammlung =
        ZLButton(QStringLiteral("Noten"), QStringLiteral("btVorschauNotensammlung"), tbsDateiInfo);
    btVorschauZeugnisse =
        ZLButton(QStringLiteral("Zeugnisse"), QStringLiteral("btVorschauZeugnisse"), tbsDateiInfo);
    // The buttons stay off until ReadExchangeFileInfo has found the table that each of them lists.
    for (QPushButton *b : {btVorschauSchuelerdaten, btVorschauNotensammlung, btVorschauZeugnisse}) {
        b->setEnabled(false);
        vorschau->addWidget(b);
    }
    // The statement runs on the click, so opening the dialog does not load the full lists.
    connect(btVorschauSchuelerdaten, &QPushButton::clicked, this, [this] {
        Vorschau(QStringLiteral("Schülerstammdaten in "),
                 QStringLiteral("SELECT * FROM schueler ORDER BY Schulform, Stufe, Klasse, Name, Vorname"),
                 QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Schülerdaten."),
                 QStringLiteral("FR3_ImportVorschauSchueler"));
    });
    connect(btVorschauNotensammlung, &QPushButton::clicked, this, [this] {
        Vorschau(QStringLiteral("Notensammlung in "),
                 QStringLiteral("SELECT * FROM Notensammlung ORDER BY SJ,HJ,SNAME,SVORNAME,SID,FachKZ"),
                 QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Noten."),
                 QStringLiteral("FR3_ImportVorschauNoten"));
    });
    // Names its columns instead of taking them all: a table that lacks one of them fails the
    // statement and ends in the message, just as a missing table does.
    connect(btVorschauZeugnisse, &QPushButton::clicked, this, [this] {
        Vorschau(QStringLiteral("Zeugnisse in "),
                 QStringLiteral("SELECT ID,SJ,HJ,SNAME,SVORNAME,SGEBDATUM,Schulform,Stufe,Klasse,Ausstellungsdatum "
                                "FROM zeugnisse ORDER BY SJ,HJ,SNAME,SVORNAME"),
                 QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Zeugnisse."),
                 QStringLiteral("FR3_ImportVorschauZeugnisse"));
    });
    vorschau->addStretch(1);
    info->addLayout(vorschau);
    pages->addWidget(tbsDateiInfo);

    tbsAuswahl = new QWidget(pages);
    tbsAuswahl->setObjectName(QStringLiteral("tbsAuswahl"));
    auto *aw = new QGridLayout(tbsAuswahl);
    auto *text = ZLTextLabel(
        QStringLiteral("Bitte Kreuzen Sie an, welche Daten Sie aus der Datei einlesen möchten und starten "
                       "Sie den Import durch Klick auf \"Daten einlesen\"."),
        QString(), tbsAuswahl);
    aw->addWidget(text, 0, 0, 1, 2);
    cbImportSchuelerdaten =
        schalter(QStringLiteral(" Schülerstammdaten"), QStringLiteral("cbImportSchuelerdaten"), tbsAuswahl);
    cbImportZeugnisse = schalter(QStringLiteral(" Komplette Zeugnisse aktuelles HJ"),
                                 QStringLiteral("cbImportZeugnisse"), tbsAuswahl, true);
    cbImportVorzeugnisse = schalter(QStringLiteral(" Zusätzlich alle Vorzeugnisse"),
                                    QStringLiteral("cbImportVorzeugnisse"), tbsAuswahl);
    cbImportNotensammlung = schalter(QStringLiteral(" Einzelfachnoten"),
                                     QStringLiteral("cbImportNotensammlung"), tbsAuswahl, true);
    cbImportDokumente = schalter(QStringLiteral(" Dokumentensammlung und Notizen"),
                                 QStringLiteral("cbImportDokumente"), tbsAuswahl);
    cbImportFehlzeiten =
        schalter(QStringLiteral(" Fehlzeiten"), QStringLiteral("cbImportFehlzeiten"), tbsAuswahl);
    cbImportSchuldaten = schalter(QStringLiteral(" Schuldaten und Zeugniskopf"),
                                  QStringLiteral("cbImportSchuldaten"), tbsAuswahl);
    cbImportFormulare =
        schalter(QStringLiteral(" Eigene Zeugnisformulare"), QStringLiteral("cbImportFormulare"), tbsAuswahl);
    cbImportTextbausteine = schalter(QStringLiteral(" Textbausteinsammlung"),
                                     QStringLiteral("cbImportTextbausteine"), tbsAuswahl);
    // The nine switches take rows 1 to 9 of the left column, below the text in row 0. The other
    // rows are fixed numbers: a tenth switch would still fit into row 10, an eleventh would meet
    // the warning in row 11.
    int zeile = 1;
    for (QCheckBox *cb : {cbImportSchuelerdaten, cbImportZeugnisse, cbImportVorzeugnisse,
                          cbImportNotensammlung, cbImportDokumente, cbImportFehlzeiten, cbImportSchuldaten,
                          cbImportFormulare, cbImportTextbausteine}) {
        aw->addWidget(cb, zeile++, 0);
        cb->setEnabled(false);
        // `clicked` is sent for the user's clicks and not by setChecked, so the handler can tick
        // another switch without being called again for it.
        connect(cb, &QCheckBox::clicked, this, &TfrmDatenaustauschDLGImport::cbImportSchuelerdatenClick);
    }
    cbSchuelerImportArt = new QComboBox(tbsAuswahl);
    cbSchuelerImportArt->setObjectName(QStringLiteral("cbSchuelerImportArt"));
    cbSchuelerImportArt->addItems({QStringLiteral("Vorhandene Schülerdaten nicht ändern"),
                                   QStringLiteral("Vorhandene Schülerdaten aktualisieren")});
    aw->addWidget(cbSchuelerImportArt, 1, 1);
    lbHinweisSchuelerdaten = new QLabel(tbsAuswahl);
    lbHinweisSchuelerdaten->setObjectName(QStringLiteral("lbHinweisSchuelerdaten"));
    aw->addWidget(lbHinweisSchuelerdaten, 2, 1);
    connect(cbSchuelerImportArt, &QComboBox::currentIndexChanged, this,
            &TfrmDatenaustauschDLGImport::cbSchuelerImportArtChange);
    lbImportFelder = new QLabel(QStringLiteral("Bitte gewünschte Fächer ankreuzen"), tbsAuswahl);
    lbImportFelder->setObjectName(QStringLiteral("lbImportFelder"));
    aw->addWidget(lbImportFelder, 3, 1);
    clImportFelder = new QListWidget(tbsAuswahl);
    clImportFelder->setObjectName(QStringLiteral("clImportFelder"));
    // Covers rows 4 to 7, which is why the next control on the right starts in row 8.
    aw->addWidget(clImportFelder, 4, 1, 4, 1);
    cbNotenInZeugnisformulare = schalter(QStringLiteral(" Noten direkt in die Zeugnisformulare einfügen"),
                                         QStringLiteral("cbNotenInZeugnisformulare"), tbsAuswahl);
    // Ticked from the start although it is shown only once single grades are chosen. Its tick
    // therefore means nothing by itself, and Optionen tests it together with Einzelnoten.
    cbNotenInZeugnisformulare->setChecked(true);
    aw->addWidget(cbNotenInZeugnisformulare, 8, 1);
    lbNotenInZeugnisformulare = new QLabel(QStringLiteral("(Zeugnisse müssen bereits angelegt sein)"), tbsAuswahl);
    lbNotenInZeugnisformulare->setObjectName(QStringLiteral("lbNotenInZeugnisformulare"));
    aw->addWidget(lbNotenInZeugnisformulare, 9, 1);
    cbImportTextInsertAfter = schalter(QStringLiteral(" Inhalt von Textfeldern an vorhandenen Text anfügen"),
                                       QStringLiteral("cbImportTextInsertAfter"), tbsAuswahl);
    aw->addWidget(cbImportTextInsertAfter, 10, 1);
    // Uses the handler of the part switches, since the box for appending text is shown or hidden
    // depending on this one.
    connect(cbNotenInZeugnisformulare, &QCheckBox::clicked, this,
            &TfrmDatenaustauschDLGImport::cbImportSchuelerdatenClick);
    // Complete report cards replace the receiver's own: said beside the switch.
    auto *warnung = new QHBoxLayout;
    imWarnungImportZeugnis = new QLabel(tbsAuswahl);
    imWarnungImportZeugnis->setObjectName(QStringLiteral("imWarnungImportZeugnis"));
    imWarnungImportZeugnis->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lbWarnungImportZeugnis = ZLTextLabel(
        QStringLiteral("Wenn Sie \"Komplette Zeugnisse\" einlesen, werden vorhandene eigene Zeugnisse komplett "
                       "durch die Zeugnisse aus der Datei ersetzt!\n(Nicht ankreuzen, wenn Sie nur Einzelnoten von "
                       "Fachlehrern einfügen möchten!)\n--> Bitte Anleitung beachten"),
        QStringLiteral("lbWarnungImportZeugnis"), tbsAuswahl);
    warnung->addWidget(imWarnungImportZeugnis);
    warnung->addWidget(lbWarnungImportZeugnis, 1);
    aw->addLayout(warnung, 11, 0, 1, 2);
    lbHinweisDatenimport = ZLTextLabel(
        QStringLiteral("Zeugnisse, Noten und andere Daten werden nur für Schüler eingelesen, die in der eigenen "
                       "Datenbank vorhanden sind. Zum Einlesen von neuen Schülern müssen zusätzlich die "
                       "Schülerstammdaten importiert werden."),
        QStringLiteral("lbHinweisDatenimport"), tbsAuswahl);
    aw->addWidget(lbHinweisDatenimport, 12, 0, 1, 2);
    aw->setRowStretch(13, 1);
    pages->addWidget(tbsAuswahl);

    auto *fuss = new QHBoxLayout;
    fuss->addStretch(1);
    btnOK = ZLButton(QStringLiteral("Weiter"), QStringLiteral("btnOK"), this);
    btnOK->setDefault(true);
    btnCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btnCancel"), this);
    fuss->addWidget(btnOK);
    fuss->addWidget(btnCancel);
    haupt->addLayout(fuss);
    // The first press merely turns the page, so the dialog is accepted only when btnOKClick
    // returns true.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The period is that of the own school and is not read from the file. Halbjahr 2 with
    // Schuljahr 2024/2025 makes the switch read "Komplette Zeugnisse 2. HJ 2024/2025"; without
    // gSchule the period is left out.
    const QString hj = gSchule
                           ? QString::number(gSchule->Halbjahr) + QStringLiteral(". HJ ") + gSchule->Schuljahr
                           : QString();
    cbImportZeugnisse->setText(QStringLiteral(" Komplette Zeugnisse ") + hj);
    lbImportDB->setText(QStringLiteral("Einlesen in:   ") + (gProg ? gProg->DBDataBaseName : QString()));
    // The file is read before the handlers run: cbImportSchuelerdatenClick puts the placeholder
    // into a subject list that is still empty, so the real entries have to be there first.
    ReadExchangeFileInfo();
    const int art =
        gOptions ? gOptions->ReadDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("ImportSDaten"), 1) : 1;
    // A stored 0 leaves known pupils unchanged; any other number, such as 1 or 7, selects index 1
    // and updates them. Updating is also what applies when gOptions is null.
    cbSchuelerImportArt->setCurrentIndex(art == 0 ? 0 : 1);
    // Called directly because the combo box reports changes of the index only. With a stored 0 the
    // index is 0 already, no signal comes, and the hint would stay blank.
    cbSchuelerImportArtChange();
    cbImportSchuelerdatenClick();
    resize(640, 520);
}

// The mode for known pupils is saved after a confirmation only, so a cancelled dialog leaves the
// stored value as it was. It is saved even when the pupil switch is not ticked.
bool TfrmDatenaustauschDLGImport::execute()
{
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    if (ok && gOptions)
        gOptions->WriteDBInteger(QStringLiteral("PROGRAMM"), QStringLiteral("ImportSDaten"),
                                 cbSchuelerImportArt->currentIndex());
    return ok;
}

// Judges the parts by the presence of their tables alone; rows are not counted, so an empty table
// still turns its switch on.
void TfrmDatenaustauschDLGImport::ReadExchangeFileInfo()
{
    eText->clear();
    // The note is optional: without this table the text stays empty and no query is tried.
    if (TableExistsUni(FDatei, QStringLiteral("Einstellungen"))) {
        // Runs one query per name and trims the result, so a value made of blanks counts as empty
        // below. The category is compared in upper case and may be stored in either case.
        auto wert = [this](const char *name) {
            return FDatei
                .scalar(QStringLiteral(
                            "SELECT VTXT FROM Einstellungen WHERE UPPER(Kategorie)='DATEI' AND Name=:N"),
                        {{QStringLiteral("N"), QString::fromLatin1(name)}})
                .toString()
                .trimmed();
        };
        try {
            // Empty parts are dropped before joining, so the blank line appears only between two
            // texts. With no Dateiinfo, the Bemerkungen stand alone without a gap above them.
            QStringList teile;
            for (const QString &t : {wert("Dateiinfo"), wert("Bemerkungen")})
                if (!t.isEmpty())
                    teile << t;
            eText->setPlainText(teile.join(QStringLiteral("\n\n")));
        } catch (const db::Error &) {
            // The exchange file's own note: an unreadable file shows none, and the import says why.
            eText->clear();
        }
    }
    // Pairs each switch with the table it needs. Both report card switches depend on Zeugnisse and
    // so go on or off together. A file with just Schueler and Einstellungen offers pupil data and
    // school data and leaves the other seven switches off.
    const std::pair<QCheckBox *, const char *> teile[] = {
        {cbImportSchuelerdaten, "Schueler"},   {cbImportZeugnisse, "Zeugnisse"},
        {cbImportVorzeugnisse, "Zeugnisse"},   {cbImportNotensammlung, "Notensammlung"},
        {cbImportDokumente, "Dokumente"},      {cbImportFehlzeiten, "Fehlzeiten"},
        {cbImportSchuldaten, "Einstellungen"}, {cbImportFormulare, "Formulare"},
        {cbImportTextbausteine, "TB"}};
    for (const auto &[cb, tabelle] : teile) {
        cb->setEnabled(TableExistsUni(FDatei, QLatin1String(tabelle)));
        if (!cb->isEnabled()) {
            QFont f = cb->font();
            f.setBold(false);
            cb->setFont(f);
        }
    }
    // Copies the state of the switches, so these lines must come after the loop that sets it.
    btVorschauSchuelerdaten->setEnabled(cbImportSchuelerdaten->isEnabled());
    btVorschauNotensammlung->setEnabled(cbImportNotensammlung->isEnabled());
    btVorschauZeugnisse->setEnabled(cbImportZeugnisse->isEnabled());
    if (cbImportNotensammlung->isEnabled())
        FillImportFelder();
}

// Any db::Error from the statement leads to `fehler`, whatever its cause. The number of rows is
// not checked, so an empty result goes on to the preview.
void TfrmDatenaustauschDLGImport::Vorschau(const QString &titel, const QString &sql, const QString &fehler,
                                           const QString &vorlage)
{
    // PrintSelection is a global and is set before the query, so the new title stays in it even
    // when the statement fails.
    PrintSelection.Titel = titel + QLatin1Char('"') + QFileInfo(FImportFile).fileName() + QLatin1Char('"');
    // The window exists before the statement runs, as for every list preview.
    TfrmPreviewFR preview(this);
    // Declared outside the try block because the data source is given its address: the rows must
    // live until preview.execute has returned.
    db::Rows q;
    try {
        q = FDatei.query(sql);
    } catch (const db::Error &) {
        ShowPlainMessage(fehler);
        return;
    }
    report::SqlDataSource zeilen(QStringLiteral("QYPrint"), &q);
    preview.execute(QStringLiteral("Formular "), QString(), &zeilen, vorlage);
}

// Clears the list first, so calling it again does not double the entries. Ticks set before are
// lost with it.
void TfrmDatenaustauschDLGImport::FillImportFelder()
{
    clImportFelder->clear();
    try {
        // Grouping gives one row for each year, half year and subject, however many pupils have a
        // grade there.
        db::Rows q =
            FDatei.query(QStringLiteral("SELECT SJ, HJ, FachKZ FROM Notensammlung GROUP BY SJ, HJ, FachKZ"
                                        " ORDER BY SJ, HJ, FachKZ"));
        while (q.next()) {
            // SJ 2024, HJ 1 and FachKZ D become "2024-1 D". This text is also what NotenFilter
            // hands on, so changing its form changes the filter and not just the display.
            auto *it = new QListWidgetItem(q.value(0).toString() + QLatin1Char('-') + q.value(1).toString() +
                                               QLatin1Char(' ') + q.value(2).toString(),
                                           clImportFelder);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // The check state is what makes the box appear; the placeholder gets none and is shown
            // as plain text.
            it->setCheckState(Qt::Unchecked);
        }
    } catch (const db::Error &) {
        // The exchange file's own list: an unreadable file offers nothing, and the import says why.
        clImportFelder->clear();
    }
}

// Brings the page in line with the ticks and can be called at any time, as it works from the
// current state and not from the switch that was clicked.
void TfrmDatenaustauschDLGImport::cbImportSchuelerdatenClick()
{
    // Earlier report cards are not taken without the current ones. Unticking the current ones
    // while the earlier ones are still ticked sets the tick again at once.
    if (cbImportVorzeugnisse->isChecked())
        cbImportZeugnisse->setChecked(true);
    const bool noten = cbImportNotensammlung->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{clImportFelder, lbImportFelder, cbNotenInZeugnisformulare,
                                                        lbNotenInZeugnisformulare})
        w->setVisible(noten);
    imWarnungImportZeugnis->setVisible(cbImportZeugnisse->isChecked());
    lbWarnungImportZeugnis->setVisible(cbImportZeugnisse->isChecked());
    // The hint concerns parts that belong to a pupil: single grades, report cards, documents and
    // absences. School data, templates and text modules do not bring it up.
    lbHinweisDatenimport->setVisible(noten || cbImportZeugnisse->isChecked() || cbImportDokumente->isChecked() ||
                                     cbImportFehlzeiten->isChecked());
    // Appending text needs both single grades and their entry into the report cards. Hiding the
    // box does not untick it, which is why Optionen repeats this test.
    cbImportTextInsertAfter->setVisible(noten && cbNotenInZeugnisformulare->isChecked());
    // Keeps the list from looking broken when the file has no grades; once the row is in, the
    // count is 1 and later clicks add no second one.
    if (clImportFelder->count() == 0)
        clImportFelder->addItem(kKeineNoten);
    cbSchuelerImportArt->setVisible(cbImportSchuelerdaten->isChecked());
    lbHinweisSchuelerdaten->setVisible(cbImportSchuelerdaten->isChecked());
}

void TfrmDatenaustauschDLGImport::cbSchuelerImportArtChange()
{
    lbHinweisSchuelerdaten->setText(
        cbSchuelerImportArt->currentIndex() == 1
            ? QStringLiteral("• Neue Schüler werden hinzugefügt\n• Bei vorhandenen Schülern werden die "
                             "Schülerstammdaten aktualisiert")
            : QStringLiteral("• Neue Schüler werden hinzugefügt,\n• Die Schülerstammdaten vorhandener Schülern "
                             "bleiben unverändert"));
}

// Serves both steps with the same button: on the info page it moves on and returns false, on the
// choice page it asks for confirmation and returns true.
bool TfrmDatenaustauschDLGImport::btnOKClick()
{
    if (pages->currentWidget() == tbsDateiInfo) {
        pages->setCurrentWidget(tbsAuswahl);
        btnOK->setText(QStringLiteral("Daten einlesen"));
        return false;
    }
    // Asked first because this import deletes the receiver's own cards. Any answer other than 1
    // keeps the dialog open with all ticks as they were.
    if (cbImportZeugnisse->isChecked() &&
        ShowQuestionDialog(
            this, QStringLiteral("Zeugnisse einlesen"),
            QStringLiteral(
                "Es werden die kompletten Zeugnisse mit Formular und allen Fächern aus der Datei "
                "übernommen.<br><br>Vorhandene eigene Zeugnisse werden dabei gelöscht und durch die "
                "Zeugnisse aus der Datei ersetzt.<br><br>(Verwenden Sie diese Funktion nicht, wenn "
                "Sie nur Einzelfachnoten von Fachlehrern einlesen möchten)"),
            QStringLiteral("Zeugnisse einlesen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // A second question of its own: with both parts ticked the user has to agree twice, and
    // refusing here also returns to the choice page.
    if (cbImportNotensammlung->isChecked() &&
        ShowQuestionDialog(
            this, QStringLiteral("Einzelfachnoten einlesen"),
            QStringLiteral(
                "Noten oder Textbeurteilungen zu den ausgewählten Fächern werden aus der Datei "
                "eingelesen und in die eigene Notensammlung oder direkt in die vorhandenen Zeugnisse "
                "eingetragen.<br><br>(Die Zeugnisse müssen bereits angelegt sein.)"),
            QStringLiteral("Einzelfachnoten einlesen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    return true;
}

QString TfrmDatenaustauschDLGImport::NotenFilter() const
{
    QStringList gewaehlt;
    for (int i = 0; i < clImportFelder->count(); ++i) {
        const QListWidgetItem *it = clImportFelder->item(i);
        // The placeholder has no tick anyway; the test for '<' keeps it out whatever its state.
        if (it->checkState() == Qt::Checked && !it->text().contains(QLatin1Char('<')))
            gewaehlt << it->text();
    }
    // With three entries, ticking "2024-1 D" and "2024-1 M" gives "2024-1 D,2024-1 M". Ticking all
    // three gives an empty string, and so does ticking none, so the caller cannot tell those two
    // cases apart. A list with just the placeholder also gives an empty string.
    return gewaehlt.size() == clImportFelder->count() ? QString() : gewaehlt.join(QLatin1Char(','));
}

TAustauschImportOptionen TfrmDatenaustauschDLGImport::Optionen() const
{
    TAustauschImportOptionen o;
    // Tests enabled and not visible, because the widgets are no longer visible once the dialog has
    // closed and Optionen is called after that.
    auto an = [](const QCheckBox *cb) { return cb->isEnabled() && cb->isChecked(); };
    o.Schuelerdaten = an(cbImportSchuelerdaten);
    // The index is the mode: 0 leaves known pupils unchanged, 1 updates them. It is filled in even
    // when Schuelerdaten is false.
    o.SchuelerModus = cbSchuelerImportArt->currentIndex();
    o.Zeugnisse = an(cbImportZeugnisse);
    o.Vorzeugnisse = an(cbImportVorzeugnisse);
    o.Einzelnoten = an(cbImportNotensammlung);
    // Each of these two builds on the one before. With single grades off, both are false, although
    // the box for entering grades into the report cards starts ticked.
    o.NotenInFormulare = o.Einzelnoten && cbNotenInZeugnisformulare->isChecked();
    o.TextAnhaengen = o.NotenInFormulare && cbImportTextInsertAfter->isChecked();
    // Set whether or not single grades are chosen, so it has a meaning only together with
    // Einzelnoten.
    o.NotenFilter = NotenFilter();
    o.Dokumente = an(cbImportDokumente);
    o.Fehlzeiten = an(cbImportFehlzeiten);
    o.Schuldaten = an(cbImportSchuldaten);
    o.Formulare = an(cbImportFormulare);
    o.Textbausteine = an(cbImportTextbausteine);
    return o;
}
