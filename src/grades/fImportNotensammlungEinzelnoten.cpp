/*
 * Takes single grades from a table that the user pastes, loads from a spreadsheet or types, and
 * writes them into the grade collection. The dialog holds the grid: Datenzeilen turns it into rows
 * of text, and EinzelnotenUebernehmen checks each row, finds the pupil and inserts or updates the
 * grade. That function uses the dialog's column numbers but none of its controls, and it handles
 * each row for itself, so one bad row is logged and counted while the others go on. Pasted birth
 * dates are brought into one format before the import reads them.
 */
#include "grades/fImportNotensammlungEinzelnoten.h"

#include "grades/ZLNotensammlung.h"

#include "core/ZLDatum.h"
#include "records/ZLSchuelerZuordnung.h"
#include "core/ZLDialogParts.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Sheet.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLSchuelerDB.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <optional>

namespace {
using S = TfrmImportNotensammlungEinzelnoten;
const QString kDatum = QStringLiteral("dd.MM.yyyy");

// One heading per column, in the order of the column numbers. The constructor reads this array and
// the widths up to SpAnzahl, so a new column needs an entry in both. "<br>" becomes a line break
// there.
const char *const kKoepfe[] = {"Name *", "Vorname *", "Geburtsdatum *<br>(TT.MM.JJJJ)", "Schuljahr *<br>(JJJJ)",
                               "Halbjahr *<br>(1/2)", "Fach *<br>(Kürzel)", "Fach<br>(Name)", "Kurs",
                               "Note<br>(1..6)", "Text"};

// -1 stands for text that is not a whole number and fails the caller's range checks: "2015" gives
// 2015, but "2015/2016" gives -1 and the row is passed over.
int ganzzahl(const QString &t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Cuts a value to its column's size and says so.
QString gekuerzt(const QString &wert, int laenge, const char *spalte, QStringList &protokoll)
{
    if (wert.size() <= laenge)
        return wert;
    // The log keeps the full value: "Mathe" in the four-character course column is stored as
    // "Math", and the line shows "Mathe".
    protokoll << QStringLiteral("  - %1 auf %2 Zeichen gekürzt: %3").arg(QLatin1String(spalte)).arg(laenge).arg(wert);
    return wert.left(laenge);
}
} // namespace

// Returns the date as "dd.MM.yyyy", or an empty string when the text is no date. Two forms are
// tried: bare digits, then three numbers split by dots or hyphens. Anything else, such as words,
// is not passed to the date functions at all.
QString EinzelnotenGeburtsdatum(const QString &text)
{
    const QString t = text.trimmed();
    QDate d;
    // Just 6 or 8 digits count, as in 050312 or 05032012. In the absence dialog, StrToDateInput
    // also serves a shorthand where two or four digits take the rest from the last entry; for a
    // birth date that would be a guess.
    static const QRegularExpression ziffern(QStringLiteral("^(\\d{6}|\\d{8})$"));
    if (ziffern.match(t).hasMatch())
        d = StrToDateInput(t);
    if (!d.isValid() && t.contains(QRegularExpression(QStringLiteral("^\\d{1,4}[.-]\\d{1,2}[.-]\\d{1,4}$")))) {
        d = StrToDateDef(t);
        // Qt reads a two-digit year as 19yy, so 100 years are added first and taken off again if
        // the result lies after the current year. "5.3.98" goes 1998, 2098, 1998; "5.3.12" goes
        // 1912, 2012 and stays. An invalid date stays invalid through addYears.
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("d.M.yy")).addYears(100);
        if (d.isValid() && d.year() > QDate::currentDate().year())
            d = d.addYears(-100);
    }
    return d.isValid() ? d.toString(kDatum) : QString();
}

// Blank and header rows are dropped silently, faulty rows raise Fehler and leave a log line, and
// the rest are written to the collection. A row is counted at most once, as inserted, updated or
// faulty, because each failed check moves straight on to the next row.
TEinzelnotenErgebnis EinzelnotenUebernehmen(db::Connection &c, const QList<QStringList> &zeilen)
{
    TEinzelnotenErgebnis erg;
    TNotensammlungRepository repo(c);
    repo.setSperreBeachten(true); // a lock set on another machine after the check holds too
    std::optional<TSchuelerZuordnung> zuordnung; // the school's pupils, read at the first row that needs them
    for (int i = 0; i < zeilen.size(); ++i) {
        QStringList z = zeilen.at(i);
        // Pads a working copy to SpAnzahl cells; without it, a short row would make the at calls
        // below read past its end.
        while (z.size() < S::SpAnzahl)
            z << QString();
        for (QString &zelle : z)
            zelle = zelle.trimmed();
        if (std::all_of(z.cbegin(), z.cend(), [](const QString &t) { return t.isEmpty(); }))
            continue;
        // Datenzeilen starts with grid row 1, so index 0 is reported as "Zeile 1" and the number
        // matches the data rows of the grid.
        const QString wer = QStringLiteral("Zeile %1 (%2 %3): ").arg(i + 1).arg(z.at(S::SpVorname), z.at(S::SpName));
        const QDate geburt = StrToDateDef(z.at(S::SpGeburt));
        // Must come before the check for missing data: a copied heading line has no valid birth
        // date and would otherwise be counted as an error.
        if (z.at(S::SpName).toUpper() == QLatin1String("NAME") || z.at(S::SpVorname).toUpper() == QLatin1String("VORNAME"))
            continue; // a header row
        if (z.at(S::SpName).isEmpty() || z.at(S::SpVorname).isEmpty() || !geburt.isValid()) {
            erg.Protokoll << wer + QStringLiteral("Name, Vorname oder Geburtsdatum fehlt - übergangen");
            ++erg.Fehler;
            continue;
        }
        const int sj = ganzzahl(z.at(S::SpSJ));
        const int hj = ganzzahl(z.at(S::SpHJ));
        // An unreadable number arrives as -1, so this one test catches missing, non-numeric and
        // out-of-range values.
        if (sj <= 0 || (hj != 1 && hj != 2)) {
            erg.Protokoll << wer + QStringLiteral("Schuljahr oder Halbjahr ungültig - übergangen");
            ++erg.Fehler;
            continue;
        }
        if (z.at(S::SpFach).isEmpty()) {
            erg.Protokoll << wer + QStringLiteral("Fach-Kürzel fehlt - übergangen");
            ++erg.Fehler;
            continue;
        }
        if (!zuordnung)
            zuordnung.emplace(c);
        TSchuelerIdentitaet ident;
        ident.Name = z.at(S::SpName);
        ident.Vorname = z.at(S::SpVorname);
        ident.Geburtsdatum = geburt;
        TSchuelerHinweise h;
        h.Noten = true;
        const TSchuelerTreffer t = zuordnung->Suchen(ident, h);
        // Without a match the row is left out, so no grade is written for an uncertain pupil. The
        // log has its own wording for several matches, passes on the reason of an uncertain one
        // and otherwise says that the pupil was not found.
        if (!t.gefunden()) {
            erg.Protokoll << wer +
                                 (t.Grund == QStringLiteral("Schüler mehrfach vorhanden")
                                      ? QStringLiteral("mehrere Schüler mit diesen Daten")
                                      : t.art == TSchuelerTreffer::Unsicher ? t.Grund : QStringLiteral("Schüler nicht gefunden")) +
                                 QStringLiteral(" - übergangen");
            ++erg.Fehler;
            continue;
        }
        const int sid = t.ID;
        // A locked pupil's grades are changed by no road, a table read in included.
        if (SchuelerGesperrt(c, sid)) {
            erg.Protokoll << wer + QStringLiteral("Schüler gesperrt - übergangen");
            ++erg.Fehler;
            continue;
        }
        // From here on the row has a log block of its own: the name first, then any shortened
        // values, then the outcome. It is added to the log after a failed write too.
        QStringList zeilenProtokoll{z.at(S::SpVorname) + QLatin1Char(' ') + z.at(S::SpName) + QLatin1Char(':')};
        const QString fach = gekuerzt(z.at(S::SpFach), 25, "Fach", zeilenProtokoll);
        TNotensammlungWerte w;
        // Empty cells leave what the collection holds.
        auto setze = [&](std::optional<QString> &ziel, int spalte, int laenge, const char *name) {
            if (!z.at(spalte).isEmpty())
                ziel = gekuerzt(z.at(spalte), laenge, name, zeilenProtokoll);
        };
        setze(w.FachName, S::SpFachName, 150, "Fachname");
        setze(w.Kurs, S::SpKurs, 4, "Kurs");
        setze(w.Note, S::SpNote, 40, "Note");
        if (!z.at(S::SpText).isEmpty())
            w.Text = z.at(S::SpText);
        // Each write carries today's date with the time set to 0:00, whether it inserts or
        // updates.
        w.Datum = QDateTime(QDate::currentDate(), QTime(0, 0));
        try {
            // write reports whether it inserted or updated, which picks the counter. A database
            // error ends this row alone; the loop goes on with the next.
            const bool neu = repo.write(sid, sj, hj, fach, w) == TNotensammlungRepository::Ergebnis::Eingefuegt;
            (neu ? erg.Eingefuegt : erg.Aktualisiert)++;
            zeilenProtokoll << QStringLiteral("  - Note ") + fach + (neu ? QStringLiteral(" neu eingefügt") : QStringLiteral(" aktualisiert"));
        } catch (const db::Error &e) {
            ++erg.Fehler;
            zeilenProtokoll << QStringLiteral("  - Note ") + fach + QStringLiteral(" nicht gespeichert: ") + e.message();
        }
        erg.Protokoll << zeilenProtokoll;
    }
    return erg;
}

// One slot for all instances, returned by reference so that other code can set it. While it is
// empty, btUebernehmenClick shows a plain message with the totals and leaves out the log.
std::function<void(QWidget *, const QString &, const QStringList &)> &TfrmImportNotensammlungEinzelnoten::Ergebnisfenster()
{
    static std::function<void(QWidget *, const QString &, const QStringList &)> f;
    return f;
}

TfrmImportNotensammlungEinzelnoten::TfrmImportNotensammlungEinzelnoten(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmImportNotensammlungEinzelnoten"));
    setWindowTitle(QStringLiteral(" Datenimport - Einzelnoten aus Tabelle in Notensammlung einfügen"));
    auto *haupt = new QVBoxLayout(this);
    auto *info = new QLabel(
        QStringLiteral("Hier können Sie Einzelnoten, die mit anderen Programmen erfasst wurden und in Tabellenform "
                       "vorliegen, durch Kopieren über die Windows-Zwischenablage einfügen und dann in die Notensammlung "
                       "von ZLS Klarventa übernehmen. (max. 1000 in einem Schritt)<br><b>Bitte vor jedem Datenimport "
                       "aktuelle Datensicherung anlegen (Datei>Datensicherung)</b>"),
        this);
    info->setWordWrap(true);
    ui::markOwnRichText(info);
    haupt->addWidget(info);
    sg = new ui::StringGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    ui::StringGridModel *g = sg->grid();
    g->setGridSize(kZeilen, SpAnzahl);
    g->setFixed(1, 0);
    sg->setFixedRowHeight(0, 50);
    for (int col = 0; col < SpAnzahl; ++col)
        g->setColumnEditor(col, ui::StringGridModel::Editor::Line);
    for (int col = 0; col < SpAnzahl; ++col)
        g->setCell(0, col, QString::fromUtf8(kKoepfe[col]).replace(QStringLiteral("<br>"), QStringLiteral("\n")));
    const int breiten[] = {140, 120, 100, 80, 70, 80, 120, 50, 60, 300};
    for (int col = 0; col < SpAnzahl; ++col)
        sg->setGridColumnWidth(col, breiten[col]);
    haupt->addWidget(sg, 1);
    haupt->addWidget(new QLabel(QStringLiteral("* erforderliche Angaben"), this));
    auto *unten = new QHBoxLayout;
    btEinfuegen = ZLButton(QStringLiteral("Einfügen aus Zwischenablage"), QStringLiteral("btEinfuegen"), this);
    btTools = ZLButton(QStringLiteral("zusätzliche Hilfsfunktionen"), QStringLiteral("btTools"), this);
    btHilfe = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHilfe"), this);
    btUebernehmen = ZLButton(QStringLiteral("Übernehmen"), QStringLiteral("btUebernehmen"), this);
    btFertig = ZLButton(QStringLiteral("Fertig"), QStringLiteral("btFertig"), this);
    for (QPushButton *b : {btEinfuegen, btTools, btHilfe})
        unten->addWidget(b);
    unten->addStretch();
    unten->addWidget(btUebernehmen);
    unten->addWidget(btFertig);
    haupt->addLayout(unten);

    // Shared by the button and the menu entry. The clipboard is read only after the user agrees,
    // and its text goes to Einfuegen.
    auto einfuegen = [this] {
        if (ShowQuestionDialog(
                this, QStringLiteral("Daten aus Zwischenablage einfügen"),
                QStringLiteral("Über diese Funktion lassen sich Daten, die in Tabellenform vorliegen über die "
                               "Windows-Zwischenablage aus anderen Programmen übernehmen. Dazu müssen Sie die anderen "
                               "Daten in einem Tabellenkalkulationsprogramm öffnen, dort alle Daten markieren und in die "
                               "Zwischenablage kopieren. Nach Klick auf \"Einfügen\" werden sie an dieser Stellen aus der "
                               "Zwischenablage in diese Tabelle übernommen.<br><br>Die Reihenfolge und Anzahl der "
                               "Tabellenspalten muss in beiden Programmen übereinstimmen."),
                QStringLiteral("Inhalt aus Zwischenablage übernehmen"), QStringLiteral("Abbrechen")) == 1)
            Einfuegen(QApplication::clipboard()->text());
    };
    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    pmnuTools->addAction(QStringLiteral("SJ und HJ des 1. Eintrags für alle übernehmen"), this, [this] {
        if (ShowQuestionDialog(this, QStringLiteral("Schuljahr und Halbjahr für alle eintragen"),
                               QStringLiteral("Alle Einzelnoten werden dem Schuljahr und Halbjahr zugeordnet, das beim "
                                              "1. Eintrag eingetragen ist."),
                               QStringLiteral("Für alle eintragen"), QStringLiteral("Abbrechen")) == 1)
            SJHJFuerAlle();
    });
    pmnuTools->addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this, einfuegen);
    pmnuTools->addAction(QStringLiteral("Daten in Zwischenablage kopieren"), this, [this] {
        sg->selectAll();
        sg->copyToClipboard();
    });
    pmnuTools->addAction(QStringLiteral("Als Excel-Tabelle speichern..."), this, [this] {
        const QString pfad = ZLExcelSpeichernUnter(this, QStringLiteral("Speichern unter..."), FOrdner,
                                                   MakeValidFileName(QStringLiteral("Einzelnoten.xlsx"), false));
        if (pfad.isEmpty())
            return;
        QString fehler;
        if (!SpeichernAls(pfad, &fehler))
            ShowMessageDialog(this, QStringLiteral("Datei nicht gespeichert"), MsgText(fehler), QStringLiteral("W"));
    });
    pmnuTools->addAction(QStringLiteral("Aus Excel-Tabelle einlesen..."), this, [this] {
        const QString pfad = ui::Presenter::instance().openFileName(
            this, {QStringLiteral("Excel-Tabelle auswählen..."), FOrdner,
                   QStringLiteral("Excel-Tabelle (*.xlsx *.xls)")});
        if (!pfad.isEmpty())
            Einlesen(pfad);
    });
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sg, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmnuTools->popup(sg->mapToGlobal(p)); });
    connect(btTools, &QPushButton::clicked, this,
            [this] { pmnuTools->popup(btTools->mapToGlobal(QPoint(0, btTools->height()))); });
    connect(btEinfuegen, &QPushButton::clicked, this, einfuegen);
    connect(btUebernehmen, &QPushButton::clicked, this, [this] { btUebernehmenClick(); });
    connect(btHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Datenimport Einzelnoten"),
            QStringLiteral(
                "In diesem Fenster können Sie Einzelnoten, die mit anderen Programmen erfasst wurden und in Tabellenform "
                "vorliegen, über die Windows-Zwischablage hineinkopieren und dann in die \"Notensammlung\" von ZLS "
                "Klarventa importieren.<br><br>Einträge aus der Notensammlung lassen sich später leicht in die Zeugnisse "
                "übernehmen.<br><br>(Import>Notensammlung in Zeugnisformulare übernehmen)<br><br>Die Fach-Kürzel müssen "
                "genau mit der im Zeugnisformular verwendeten Bezeichnung übereinstimmen (z.B. DE, MA, KU, SP...)<br><br>"
                "Als Schuljahr muss nur die 1. Jahreszahl eingetragen werden (z.B. 2015/2016 = 2015)<br><br>Es werden "
                "nur Einträge von Schülern berücksichtigt, die bereits in der Schuldatenbank von ZLS Klarventa vorhanden "
                "sind. (evtl. vorher Datenimport Schülerdaten ausführen.)"),
            QStringLiteral("I"));
    });
    connect(btFertig, &QPushButton::clicked, this, &QDialog::reject);
    sg->setCurrentCell(1, 0);
    resize(1100, 640);
}

void TfrmImportNotensammlungEinzelnoten::Execute()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return;
    }
    ui::Presenter::instance().execDialog(this);
}

// Runs over the whole column, not just the rows pasted last. Text that is no date is blanked, and
// EinzelnotenUebernehmen then logs that row as lacking required data.
void TfrmImportNotensammlungEinzelnoten::datumsSpalte()
{
    ui::StringGridModel *g = sg->grid();
    for (int r = 1; r < g->gridRows(); ++r) {
        const QString t = g->cell(r, SpGeburt);
        if (!t.isEmpty())
            g->setCell(r, SpGeburt, EinzelnotenGeburtsdatum(t));
    }
}

int TfrmImportNotensammlungEinzelnoten::Einfuegen(const QString &tabellentext)
{
    // Keeps a paste from starting in the heading row. Any other current cell is kept, so a table
    // can be added below earlier rows.
    if (sg->currentGridRow() < 1)
        sg->setCurrentCell(1, 0);
    const int n = sg->pasteText(tabellentext);
    datumsSpalte();
    return n;
}

// Takes the values of the first data row, even when they are empty. Rows without a name are left
// alone; filling them would turn unused rows into rows with missing data that the import counts as
// errors.
void TfrmImportNotensammlungEinzelnoten::SJHJFuerAlle()
{
    ui::StringGridModel *g = sg->grid();
    const QString sj = g->cell(1, SpSJ), hj = g->cell(1, SpHJ);
    for (int r = 1; r < g->gridRows(); ++r) {
        if (g->cell(r, SpName).isEmpty())
            continue;
        g->setCell(r, SpSJ, sj);
        g->setCell(r, SpHJ, hj);
    }
}

// Blank rows are included, so the position in the list still gives the grid row for the log.
QList<QStringList> TfrmImportNotensammlungEinzelnoten::Datenzeilen() const
{
    QList<QStringList> out;
    for (int r = 1; r < sg->grid()->gridRows(); ++r)
        out << sg->grid()->rowCells(r);
    return out;
}

bool TfrmImportNotensammlungEinzelnoten::SpeichernAls(const QString &pfad, QString *fehler)
{
    formats::SheetRows zeilen;
    ui::StringGridModel *g = sg->grid();
    // Finds the last row with content. With rows 1, 2 and 5 filled it becomes 5, and rows 0 to 5
    // are written: the headings, the data and the gap between. An empty grid still gives a sheet
    // with the headings.
    int letzte = 0;
    for (int r = 1; r < g->gridRows(); ++r) {
        const QStringList z = g->rowCells(r);
        if (std::any_of(z.cbegin(), z.cend(), [](const QString &t) { return !t.isEmpty(); }))
            letzte = r;
    }
    for (int r = 0; r <= letzte; ++r)
        zeilen << g->rowCells(r);
    return formats::writeSheet(pfad, QStringLiteral("Schüler"), zeilen, {SpGeburt}, fehler);
}

bool TfrmImportNotensammlungEinzelnoten::Einlesen(const QString &pfad)
{
    formats::SheetRows zeilen;
    QString fehler;
    // The limits are the grid's row count and its columns plus 100; surplus columns are dropped by
    // the copy below.
    if (!formats::readSheet(pfad, QStringLiteral("Schüler"), zeilen, &fehler,
                            formats::SheetLimits{kZeilen, SpAnzahl + 100})) {
        ShowMessageDialog(this, QStringLiteral("Daten konnten nicht eingelesen werden."), MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    // Only now the grid is emptied: a failed read leaves what was typed.
    ui::StringGridModel *g = sg->grid();
    // Rows beyond the end of the new table would otherwise keep their old entries and be imported
    // with it.
    for (int r = 1; r < g->gridRows(); ++r)
        g->setRowCells(r, {});
    // Sheet row 0 goes into the heading row, which is where SpeichernAls puts the headings; the
    // data therefore has to start in the sheet's second row.
    for (int r = 0; r < zeilen.size() && r < g->gridRows(); ++r)
        for (int col = 0; col < zeilen.at(r).size() && col < SpAnzahl; ++col)
            g->setCell(r, col, zeilen.at(r).at(col));
    return true;
}

TEinzelnotenErgebnis TfrmImportNotensammlungEinzelnoten::btUebernehmenClick()
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return {};
    }
    gMessageText = QStringLiteral("Die in dieser Tabelle eingetragenen Einzelnoten werden in die eigene Notensammlung "
                                  "übernommen. Es werden nur Noten von Schülern eingelesen, die bereits in der Datenbank "
                                  "vorhanden sind. (evtl. vorher Schülerstammdaten getrennt importieren).");
    if (ShowQuestionDialog(this, QStringLiteral("Einzelnoten übernehmen?"), gMessageText,
                           QStringLiteral("Daten übernehmen"), QStringLiteral("Abbrechen")) != 1)
        return {};
    if (gProg)
        gProg->ShowWaitInfo(QStringLiteral("Einzelnoten werden übernommen"));
    // The import runs inside this call and holds up the window until it ends. Each override needs
    // one matching restore, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TEinzelnotenErgebnis erg = EinzelnotenUebernehmen(FDB, Datenzeilen());
    QApplication::restoreOverrideCursor();
    if (gProg)
        gProg->HideWaitInfo();
    // The parts are joined with "\r". The result window gets them like that, while for the plain
    // message they are turned into "\n".
    QString meldung = QStringLiteral("Datenimport aufgeführt.\r\r") + QStringLiteral("Noten in Notensammlung eingefügt: ") +
                      QString::number(erg.Eingefuegt) + QStringLiteral("\rNoten in Notensammlung aktualisiert: ") +
                      QString::number(erg.Aktualisiert);
    if (erg.Fehler > 0)
        meldung += QStringLiteral("\rZeilen nicht übernommen: ") + QString::number(erg.Fehler);
    if (Ergebnisfenster())
        Ergebnisfenster()(this, meldung, erg.Protokoll);
    else
        ShowPlainMessage(QString(meldung).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    return erg;
}
