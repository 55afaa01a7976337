// The pupil data window's list pages filled: report cards, absences with their
// sums, and documents, with deleting a card or an absence.

#include "records/fSchuelerdaten.h"

#include "core/DataRecords.h"
#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "records/ZLAenderung.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace {
// Numbers of the absence list: whole numbers as such, halves with one decimal, 0 empty.
QString countText(double v)
{
    // Zero is caught first because the comparison below is relative and would not take a tiny
    // rounding rest such as 1e-15 for equal to 0.
    if (qFuzzyIsNull(v))
        return QString();
    // The relative comparison lets a sum like 2.9999999999999996 still print as "3". 2.5 rounds to
    // 3, is not equal to it and goes on to the last line, which gives "2,5" with the German comma.
    if (qFuzzyCompare(v, double(qRound(v))))
        return QString::number(qRound(v));
    return QLocale(QLocale::German).toString(v, 'f', 1);
}

// Total first, then its two parts in brackets: 2 and 1.5 give "3,5 (2/1,5)", 3 and 0 give "3
// (3/0)".
QString sumText(double e, double ue)
{
    // Below 0.05 one decimal would show only "0,0", so such a total counts as nothing and gets the
    // dash form.
    if (e + ue < 0.05)
        return QStringLiteral("-/-");
    // countText() turns 0 into an empty string, which suits a grid cell but would leave "3 (3/)"
    // here; so zero is written out.
    auto t = [](double v) { return v == 0 ? QStringLiteral("0") : countText(v); };
    return t(e + ue) + QStringLiteral(" (") + t(e) + QLatin1Char('/') + t(ue) + QLatin1Char(')');
}
} // namespace

// ShowZeugnisse() reads the columns by position (0 the ID, 5 Formulartyp, 6 and 7 Schulform and
// Stufe), so a column added or moved here must be followed there.
QString SchuelerZeugnisseSql()
{
    return QStringLiteral("SELECT ID, SchuelerID, Ausstellungsdatum, Schuljahr, Halbjahr, Formulartyp, Schulform, Stufe "
                          "FROM Zeugnisse WHERE SchuelerID=:SID ORDER BY Schuljahr DESC, Halbjahr DESC");
}

// BETWEEN takes in both end dates. ShowFehlzeiten() reads the columns by name, so their order in
// the table does not matter.
QString SchuelerFehlzeitenSql()
{
    return QStringLiteral("SELECT * FROM Fehlzeiten WHERE (SchuelerID=:SID) AND (Datum BETWEEN :ADatum AND :EDatum) "
                          "ORDER BY Datum DESC");
}

// Read by position in ShowDokumente(): 3 is Bezeichnung, 4 Bemerkung, 5 Typ. Keep the order of the
// select list in step with it.
QString SchuelerDokumenteSql()
{
    return QStringLiteral("SELECT ID, PID, DatumE, Bezeichnung, Bemerkung, Typ FROM Dokumente WHERE PID=:PID "
                          "ORDER BY DatumE DESC");
}

void TfrmSchuelerdaten::ShowZeugnisse()
{
    auto *g = sgZeugnisse->grid();
    // Row 0 is the heading row and stays; cutting the grid back to it drops the rows of the pupil
    // shown before.
    g->setGridSize(1, 5);
    lbZeugnisID->clear();
    // A new pupil has the ID -1: nothing is queried, the list stays empty and the buttons below
    // are hidden.
    if (FPID >= 0) {
        try {
            db::Rows q = FDB.query(SchuelerZeugnisseSql(), {{QStringLiteral("SID"), FPID}});
            while (q.next()) {
                const int r = g->gridRows();
                g->insertGridRow(r);
                // The ID must stay in column 0, as ZeugnisLoeschen() takes it from there to find
                // the card.
                g->setRowCells(r, {q.value(0).toString(), q.value(5).toString(),
                                   DateToStrDef(q.value(2).toDate(), QStringLiteral("dd.mm.yyyy")),
                                   QStringLiteral("Schuljahr ") + q.value(3).toString() + QLatin1Char(' ') +
                                       q.value(4).toString() + QStringLiteral(". Halbjahr"),
                                   q.value(6).toString() + QLatin1Char(' ') + q.value(7).toString()});
            }
        } catch (const db::Error &e) {
            ShowPlainMessage(e.message());
        }
    }
    // Rows read before a database error stay in the grid, so the buttons follow what is listed and
    // not whether the query succeeded.
    const bool any = g->gridRows() > 1;
    for (QPushButton *b : {btZeugnisAnzeigen, btZeugnisDelete, btZeugnisPrint, btDatenZeugnis})
        b->setVisible(any);
}

// Fills the grid and adds up the sums in one pass over the rows between FVon and FBis, so the sums
// cover exactly the entries listed.
void TfrmSchuelerdaten::ShowFehlzeiten()
{
    auto *g = sgFehlzeiten->grid();
    g->setGridSize(1, 9);
    // Three pairs in the order of the column list below: even indexes hold the _E columns, odd
    // ones the _UE columns.
    double sum[6] = {0, 0, 0, 0, 0, 0};
    bool ok = true;
    if (FPID >= 0) {
        try {
            db::Rows q = FDB.query(SchuelerFehlzeitenSql(),
                                    {{QStringLiteral("SID"), FPID},
                                     {QStringLiteral("ADatum"), FVon},
                                     {QStringLiteral("EDatum"), FBis}});
            // This order fixes both the grid columns 2 to 7 and the pairs handed to sumText() at
            // the end; changing it means changing those calls and the grid's headings too.
            const QStringList cols = {QStringLiteral("FTG_E"), QStringLiteral("FTG_UE"),
                                      QStringLiteral("FST_E"), QStringLiteral("FST_UE"),
                                      QStringLiteral("VSP_E"), QStringLiteral("VSP_UE")};
            while (q.next()) {
                QStringList cells{
                    q.value(QStringLiteral("ID")).toString(),
                    DateToStrDef(q.value(QStringLiteral("Datum")).toDate(), QStringLiteral("ddd  dd.mm.yy"))};
                for (int i = 0; i < 6; ++i) {
                    // A column that is NULL converts to 0, so it adds nothing and its cell stays
                    // empty.
                    const double v = q.value(cols.at(i)).toDouble();
                    sum[i] += v;
                    cells << countText(v);
                }
                // The label of the code and the reason as typed, so "Arzttermin" is seen here too.
                const QString kz = FehlzeitenKZToStr(q.value(QStringLiteral("Grund_K")).toString());
                const QString text = q.value(QStringLiteral("Grund_T")).toString().trimmed();
                // Code label and typed text are joined as "label: text" when both exist; with only
                // one of them that one stands alone, without a stray colon.
                cells << (text.isEmpty() ? kz : kz.isEmpty() ? text : kz + QStringLiteral(": ") + text);
                const int r = g->gridRows();
                g->insertGridRow(r);
                g->setRowCells(r, cells);
            }
        } catch (const db::Error &e) {
            ok = false;
            // True means the user has already been told of the lost connection, so the repair hint
            // below, which would not help then, is skipped.
            if (VerbindungVerlorenMelden(this, e, QStringLiteral("Die Fehlzeiten werden nicht angezeigt.")))
                return;
        }
    }
    if (!ok) {
        ShowMessageDialog(
            this, QStringLiteral("Fehler 301"),
            QStringLiteral(
                "Fehlzeiten konnte nicht gelesen werden.<br><br>Bitte führen Sie die Reparaturfunktion aus "
                "(Datei>Datensicherung>Reparieren)."),
            QStringLiteral("W"));
        return;
    }
    btFehlzeitDelete->setVisible(g->gridRows() > 1);
    btFehlzeitPrint->setVisible(g->gridRows() > 1);
    lbFTGSumme->setText(sumText(sum[0], sum[1]));
    lbFSTSumme->setText(sumText(sum[2], sum[3]));
    lbVSPSumme->setText(sumText(sum[4], sum[5]));
}

void TfrmSchuelerdaten::ShowDokumente()
{
    auto *g = sgDokumente->grid();
    g->setGridSize(1, 4);
    lbDocID->clear();
    if (FPID >= 0) {
        try {
            db::Rows q = FDB.query(SchuelerDokumenteSql(), {{QStringLiteral("PID"), FPID}});
            while (q.next()) {
                const QString typ = q.value(5).toString();
                const int r = g->gridRows();
                g->insertGridRow(r);
                // A note shows its text from Bemerkung, decoded as UTF-8 bytes; other types show
                // their Bezeichnung. The type is compared in capitals, so "Notiz" and "NOTIZ" both
                // match. Column 1 keeps the type as stored, and openDokument() passes it on.
                g->setRowCells(r, {q.value(0).toString(), typ,
                                   DateToStrDef(q.value(2).toDate(), QStringLiteral("dd.mm.yyyy")),
                                   typ.toUpper() == QLatin1String("NOTIZ")
                                       ? QString::fromUtf8(q.value(4).toByteArray())
                                       : q.value(3).toString()});
            }
        } catch (const db::Error &e) {
            ShowPlainMessage(e.message());
        }
    }
    const bool any = g->gridRows() > 1;
    btDokAnzeigen->setVisible(any);
    btDokDelete->setVisible(any);
    btDokPrint->setVisible(any);
}

int TfrmSchuelerdaten::currentDokument() const
{
    // Row 0 is the heading, so only rows from 1 on name a document.
    const int r = sgDokumente->currentGridRow();
    return r > 0 ? sgDokumente->grid()->cell(r, 0).toInt() : -1;
}

void TfrmSchuelerdaten::openDokument()
{
    const int id = currentDokument();
    // The order counts: AskSave() comes last, so the user is asked about unsaved changes only when
    // there is a document and a service to open it. A refused save keeps the document closed.
    if (id > 0 && services().DokumentOeffnen && AskSave()) {
        services().DokumentOeffnen(this, FPID, id, sgDokumente->grid()->cell(sgDokumente->currentGridRow(), 1));
        // The list is read again once the service returns, so changes made meanwhile show up.
        ShowDokumente();
    }
}

void TfrmSchuelerdaten::dokumentDatei(const QString &file)
{
    // For a locked pupil the service is not called at all; the list is reloaded only when the
    // service returns true.
    if (!FLocked && services().DokumentDatei && services().DokumentDatei(this, FPID, file))
        ShowDokumente();
}

// Reads the card's data, asks the user, then hands the same data to the delete as the state he
// agreed to. Returns true only when the card was deleted; cancelling, a lock, a changed card and a
// database error all give false.
bool TfrmSchuelerdaten::ZeugnisLoeschen(int row)
{
    const int id = row > 0 ? sgZeugnisse->grid()->cell(row, 0).toInt() : -1;
    if (id < 0 || FLocked)
        return false;
    // What the user confirms is the card as it stands when he is asked; another
    // machine may change, lock or delete it before he answers.
    const auto fehler = [this](const db::Error &e) {
        // A lost connection was said when it was met, with the offer to connect again.
        if (!VerbindungVerloren(e))
            ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()),
                              QStringLiteral("W"));
        // Returns false so that each catch block can report the error and leave the method in one
        // statement.
        return false;
    };
    std::optional<QSqlRecord> karte;
    try {
        karte = FDB.firstRow(QStringLiteral("SELECT Zeugnisdaten FROM Zeugnisse WHERE ID=:ID"),
                             {{QStringLiteral("ID"), id}});
    } catch (const db::Error &e) {
        return fehler(e);
    }
    // Preset to Fehlt: when the card is already gone at the first read, the question is skipped
    // and the preset leads to the message that it no longer exists.
    TKartenSchreibErgebnis weg{TKarteSchreiben::Fehlt, QString()};
    if (karte) {
        if (ShowQuestionDialog(this, QStringLiteral("Zeugnis löschen?"),
                               QStringLiteral("Das Zeugnis <b>ZID ") + QString::number(id) +
                                   QStringLiteral("</b> wird aus der Datenbank gelöscht"),
                               QStringLiteral("Zeugnis löschen"), QStringLiteral("Abbrechen")) != 1)
            return false;
        if (!ZLMayChange())
            return false;
        try {
            // The bytes read before the question go along for the comparison, so do not read them
            // afresh here: a change made while the dialog was open would then pass unnoticed.
            weg = ZeugnisLoeschenWennUnveraendert(FDB, id, karte->value(0).toByteArray(), FPID);
        } catch (const db::Error &e) {
            return fehler(e);
        }
    }
    if (!weg.geschrieben()) {
        switch (weg.status) {
        case TKarteSchreiben::ZeugnisGesperrt:
        case TKarteSchreiben::SchuelerGesperrt:
            ShowMessageDialog(
                this, QStringLiteral("Zeugnis gesperrt"),
                weg.status == TKarteSchreiben::ZeugnisGesperrt
                    ? QStringLiteral("Das Zeugnis ist gesperrt und wurde nicht gelöscht.")
                    : QStringLiteral("Der Schüler ist gesperrt; das Zeugnis wurde nicht gelöscht."),
                QStringLiteral("I"));
            break;
        case TKarteSchreiben::Geaendert:
            ShowMessageDialog(
                this, QStringLiteral("Zeugnis nicht gelöscht"),
                QStringLiteral("Das Zeugnis <b>ZID ") + QString::number(id) +
                    QStringLiteral("</b> wurde nicht gelöscht. ") + MsgText(weg.Grund) +
                    QStringLiteral("<br><br>Sehen Sie es sich an und löschen Sie es danach bei Bedarf erneut."),
                QStringLiteral("W"));
            break;
        // The preset Fehlt ends up here, since no case above names it.
        default:
            ShowMessageDialog(
                this, QStringLiteral("Zeugnis nicht mehr vorhanden"),
                QStringLiteral("Das Zeugnis <b>ZID ") + QString::number(id) +
                    QStringLiteral("</b> wurde inzwischen an einem anderen Arbeitsplatz gelöscht."),
                QStringLiteral("I"));
        }
        // A refusal means the list on screen may be out of date, so the view is refreshed here as
        // after a success; cancelling or a database error leaves it as it is.
        RefreshView();
        return false;
    }
    RefreshView();
    return true;
}

// Deletes by the ID in column 0 after one question. The date shown to the user comes from the
// grid's column 1, not from a new read of the database.
bool TfrmSchuelerdaten::FehlzeitLoeschen(int row)
{
    const int id = row > 0 ? sgFehlzeiten->grid()->cell(row, 0).toInt() : -1;
    if (id < 0 || FLocked)
        return false;
    // Only the result 1, the delete button, goes on; any other answer leaves the entry alone.
    if (ShowQuestionDialog(this, QStringLiteral("Eintrag aus Fehlzeitenlisten löschen?"),
                           QStringLiteral("Der Eintrag <b> ") + MsgText(sgFehlzeiten->grid()->cell(row, 1)) +
                               QStringLiteral("</b> wird aus der Datenbank gelöscht"),
                           QStringLiteral("Eintrag löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    if (!ZLMayChange())
        return false;
    try {
        FehlzeitenDelFID(FDB, id);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    // Refreshing rebuilds the view from the database instead of taking the row out of the grid,
    // since the sums depend on the deleted entry as well.
    RefreshView();
    return true;
}
