/*
 * Stores, finds, opens, exports and deletes the documents and notes kept in the table Dokumente.
 * Inserts and edits of a record pass through Schreiben, which compares the edited record with the
 * one read earlier and writes the differences; UpdateDoc replaces file content by the same kind of
 * comparison. Opening a document externally writes a copy to the run folder and remembers its
 * bytes, and UpdateDoc later uses them to notice a change made elsewhere. Saving through the
 * dialog, updating and deleting end in a success value or a count, and a negative ID stands for no
 * document.
 */
#include "lists/documents/ZLDokument.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Gefragte.h"
#include "core/PrintSelection.h"
#include "core/ZLDatum.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "lists/FormularPrint.h"
#include "lists/documents/fDokumenteEintrag.h"
#include "lists/documents/fNotiz.h"
#include "lists/documents/fNotizenPID.h"
#include "lists/documents/fShowImage.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/formats/Codepage.h"
#include "platform/os/Clock.h"
#include "platform/os/PrivateFiles.h"
#include "platform/ui/Presenter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUuid>

// Null until ZLDokumentInit has run and again after ZLDokumentFinalize.
TZLDokumente *gDokumente = nullptr;

namespace {

QVariant dateParam(const QDate &d)
{
    // An invalid date becomes a null that still carries the date type, so the column is emptied
    // instead of receiving a made-up day.
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

QVariant blobParam(const QByteArray &bytes)
{
    // Empty content is bound as a typed null. Empty and absent content therefore look the same
    // when a stored value is compared with a new one.
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

QString newGuid()
{
    // The same text is stored with a new row and used right afterwards to look up its ID, so its
    // form must not be altered between the two.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Writes the bytes whole or not at all, readable by the user only.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    os::PrivateFile f(path);
    // The order matters: access is restricted before the first byte is written, and the commit
    // comes after the full length has been accepted. The first step that fails stops the chain.
    if (!f.open(QIODevice::WriteOnly) || !os::makePrivateFile(f) || f.write(bytes) != bytes.size() || !f.commit()) {
        // The error text is fetched before cancelling, so that it still belongs to the step that
        // failed.
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

QString dokumentZeile(int id, const QString &bezeichnung)
{
    // The description is passed through MsgText by itself, because the text around it is markup
    // that must stay markup.
    return QStringLiteral("<b>Dokument ") + QString::number(id) + QStringLiteral("<br>") + MsgText(bezeichnung) +
           QStringLiteral("</b>");
}

} // namespace

// Turns the entries that stand for no particular category into an empty string, whatever their
// case: "<Alle>" gives an empty string, "Briefe" comes back unchanged. Without this a filter entry
// chosen in a box would be stored as a real category.
QString DokumentKategorie(const QString &aKategorie)
{
    const QString u = aKategorie.toUpper();
    if (u == QLatin1String("<ALLGEMEIN>") || u == QLatin1String("<ALLE>") || u == QLatin1String("<ALLE KATEGORIEN>"))
        return QString();
    return aKategorie;
}

// Brings a type or file suffix to the form used for storing and comparing: upper case, A to Z and
// digits, at most ten characters. "pdf" gives "PDF" and "tar.gz" gives "TARGZ". Since dots and
// separators drop out, the result can be appended to a file name without changing its folder. The
// result may be empty, which callers handle themselves.
QString DokumentTyp(const QString &aTyp)
{
    QString t;
    for (const QChar c : aTyp.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            t += c;
    return t.left(10);
}

// Tells whether a type may be handed to the desktop. The comparison is exact, so the argument must
// already have gone through DokumentTyp; "pdf" would be refused.
bool DokumentTypOeffnen(const QString &aTyp)
{
    static const QStringList types{
        QStringLiteral("PDF"),  QStringLiteral("DOC"),  QStringLiteral("DOCX"), QStringLiteral("ODT"),
        QStringLiteral("RTF"),  QStringLiteral("TXT"),  QStringLiteral("XLS"),  QStringLiteral("XLSX"),
        QStringLiteral("ODS"),  QStringLiteral("CSV"),  QStringLiteral("PPT"),  QStringLiteral("PPTX"),
        QStringLiteral("ODP"),  QStringLiteral("JPG"),  QStringLiteral("JPEG"), QStringLiteral("PNG"),
        QStringLiteral("BMP"),  QStringLiteral("GIF"),  QStringLiteral("TIF"),  QStringLiteral("TIFF"),
    };
    return types.contains(aTyp);
}

// The name depends on the ID and the type alone: document 17 of type "pdf" becomes DID_17.PDF in
// the run folder. That is how UpdateDoc finds the copy written by OpenDocStandardprogramm, and why
// opening a document again replaces its earlier copy. Without a run folder the result is empty,
// which callers must check.
QString DocumentTempFileName(int aDID, const QString &aTyp)
{
    const QString ordner = ZLRunDir();
    if (ordner.isEmpty())
        return QString();
    const QString typ = DokumentTyp(aTyp);
    return QDir(ordner).filePath(QStringLiteral("DID_") + QString::number(aDID) +
                                        (typ.isEmpty() ? QString() : QLatin1Char('.') + typ));
}

QString DokumentDatumText(const QDate &aDatum)
{
    // Days up to 31.12.1899 count as no date and give an empty text; 01.01.1900 is the first one
    // shown.
    return aDatum.isValid() && aDatum > QDate(1899, 12, 31) ? aDatum.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Builds the edit and its button as children of the parent, which owns them; placing them in a
// layout is left to the caller. The callback runs after a day was picked through the button, not
// when the user types.
TDokumentTermin DokumentTerminFeld(QWidget *parent, const std::function<void()> &picked)
{
    TDokumentTermin t;
    t.edit = new QLineEdit(parent);
    t.edit->setObjectName(QStringLiteral("eTermin"));
    t.edit->setToolTip(QStringLiteral("Datum (TT.MM.JJJJ)"));
    t.button = new QPushButton(QStringLiteral("..."), parent);
    t.button->setObjectName(QStringLiteral("btDatum"));
    t.button->setToolTip(QStringLiteral("Datum auswählen"));
    // The lambda needs the pointer itself, because the local struct is gone by the time the button
    // is clicked.
    QLineEdit *edit = t.edit;
    QObject::connect(t.button, &QPushButton::clicked, parent, [parent, edit, picked] {
        if (const auto d = SelectDate(parent, StrToDateDef(edit->text()))) {
            edit->setText(d->toString(QStringLiteral("dd.MM.yyyy")));
            if (picked)
                picked();
        }
    });
    return t;
}

QString DokumentText(const QByteArray &aDaten)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The assignment to a QString is what runs the decoder. The error flag is therefore read
    // afterwards; before this line it would say nothing about these bytes.
    const QString text = utf8.decode(aDaten);
    // Bytes that are not valid UTF-8 are read as Windows-1252 instead. A lone byte FC, for
    // instance, is an error in UTF-8 and becomes "ü" here.
    return utf8.hasError() ? formats::fromWindows1252(aDaten) : text;
}

db::Connection &TZLDokumente::DB() const
{
    // A connection supplied from outside takes precedence. If the function is unset, or returns
    // null, the data module's connection is used.
    if (Database)
        if (db::Connection *c = Database())
            return *c;
    return dmData->DB();
}

bool TZLDokumente::Setup()
{
    // The data module created the table; the service keeps nothing of an earlier database.
    APID = -1;
    ADokumentID = -1;
    MChanged = false;
    return true;
}

// Reads the descriptive columns but not Daten, so large contents are not fetched just to show or
// compare a record. For an unknown ID a default record comes back, and callers recognise it by its
// negative ID.
TZLDokument TZLDokumente::ADokument_Load(int aDID)
{
    TZLDokument d;
    db::Rows q = DB().query(QStringLiteral("SELECT ID, PID, Bezeichnung, Typ, Kategorie, Ersteller, Bemerkung, "
                                            "DatumE, DatumB, DatumV FROM Dokumente WHERE ID=:DID"),
                             {{QStringLiteral("DID"), aDID}});
    if (!q.next())
        return d;
    // The positions follow the column order of the SELECT above; a change there must be made here
    // too.
    d.ID = q.value(0).toInt();
    // A document without a pupil is held as -1 in memory, since 0 would look like an ordinary
    // number.
    d.PID = q.value(1).isNull() ? -1 : q.value(1).toInt();
    d.Bezeichnung = q.value(2).toString();
    d.Typ = q.value(3).toString();
    d.Kategorie = q.value(4).toString();
    d.Ersteller = q.value(5).toString();
    d.Bemerkung = q.value(6).toString();
    d.DatumE = q.value(7).toDate();
    d.DatumB = q.value(8).toDate();
    d.DatumV = q.value(9).toDate();
    return d;
}

namespace {

// The columns of a document a window edits, built the same way from the window's
// record and from the record as read.
db::Params dokumentSpalten(const TZLDokument &w)
{
    // Because both records are normalised here, "pdf" against "PDF" or "<Alle>" against an empty
    // category does not count as a change. DatumB and the content are left out: Schreiben adds
    // them itself, without treating them as edited columns.
    return {
        {QStringLiteral("PID"), w.PID},
        {QStringLiteral("Kategorie"), DokumentKategorie(w.Kategorie)},
        {QStringLiteral("Bezeichnung"), w.Bezeichnung},
        {QStringLiteral("Typ"), DokumentTyp(w.Typ)},
        {QStringLiteral("Bemerkung"), w.Bemerkung},
        {QStringLiteral("Ersteller"), w.Ersteller},
        {QStringLiteral("DatumE"), dateParam(w.DatumE)},
        {QStringLiteral("DatumV"), dateParam(w.DatumV)},
    };
}

// The box of a refused write, the columns by the names the windows show.
void dokumentNichtGespeichert(int id, TSatzErgebnis e)
{
    if (e.status == TSatzSchreiben::Fehlt) {
        // Deleted meanwhile (another window, another machine): nothing was stored.
        ShowMessageDialog(nullptr, QStringLiteral("Dokument nicht gespeichert"),
                          QStringLiteral("Das Dokument ") + QString::number(id) +
                              QStringLiteral(" ist nicht mehr in der Dokumentensammlung vorhanden. Die Änderungen "
                                             "wurden nicht gespeichert."),
                          QStringLiteral("W"));
        return;
    }
    // The result was taken by value, so its column names can be replaced by display names without
    // touching the caller's copy.
    for (QString &s : e.Spalten)
        s = DokumentSpaltenName(s);
    SatzKonfliktMelden(nullptr, e);
}

} // namespace

// Translates a column name to the label the user knows, such as Bemerkung to "Notiz" or DatumV to
// "Termin". A column without an entry, such as DatumB, comes back under its own name.
QString DokumentSpaltenName(const QString &spalte)
{
    static const QHash<QString, QString> namen{
        {QStringLiteral("PID"), QStringLiteral("Sch\u00FCler")}, {QStringLiteral("Kategorie"), QStringLiteral("Kategorie")},
        {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}, {QStringLiteral("Typ"), QStringLiteral("Typ")},
        {QStringLiteral("Bemerkung"), QStringLiteral("Notiz")}, {QStringLiteral("Ersteller"), QStringLiteral("Ersteller")},
        {QStringLiteral("DatumE"), QStringLiteral("Datum")}, {QStringLiteral("DatumV"), QStringLiteral("Termin")},
    };
    return namen.value(spalte, spalte);
}

// The common write path: a negative ID inserts, another ID updates against the record as read.
// Returns the document's ID, or -1 if the write was refused. With a result pointer the refusal is
// handed to the caller and no box appears; without one the user is told here. Database errors are
// not caught, so callers must expect them as exceptions.
int TZLDokumente::Schreiben(const TZLDokument &w, const TZLDokument &gelesen, bool aMitDaten, const QByteArray &aDaten,
                            TSatzErgebnis *nicht)
{
    // A document goes under a pupil only while he is here: his row is held for the
    // write, so another machine's deletion of him waits or has been made, never
    // half (his documents deleted, this one left without him).
    db::Transaction tx(DB());
    // The pupil is checked for a new document or one moved to another pupil. Editing a note that
    // stays under pupil 5 skips this, as does a document without a pupil.
    const bool zuSchueler = w.PID > 0 && (w.ID < 0 || w.PID != gelesen.PID);
    if (zuSchueler && SchuelerHalten(DB(), w.PID, TSchuelerHalt::Bleibt) == TSchuelerStand::Fehlt) {
        const QString grund = SchuelerStandText(TSchuelerStand::Fehlt);
        if (nicht)
            *nicht = TSatzErgebnis{TSatzSchreiben::Fehlt, {}, grund};
        else
            ShowMessageDialog(nullptr, QStringLiteral("Dokument nicht gespeichert"),
                              grund + QStringLiteral(" Das Dokument wurde nicht gespeichert."), QStringLiteral("W"));
        return -1;
    }
    // For a new row the content is bound whatever aMitDaten says; empty content is stored as null.
    // The record as read plays no part in this branch.
    if (w.ID < 0) {
        db::Params p = dokumentSpalten(w);
        p.insert(QStringLiteral("DatumB"), os::Clock::today());
        p.insert(QStringLiteral("Daten"), blobParam(aDaten));
        // The generated text is kept because it is the means of finding the new row's ID after the
        // insert, independent of how the database numbers its rows.
        const QString guid = newGuid();
        p.insert(QStringLiteral("GUID"), guid);
        DB().exec(QStringLiteral("INSERT INTO Dokumente (GUID, PID, Kategorie, Bezeichnung, Typ, Bemerkung, Daten, "
                                 "Ersteller, DatumE, DatumV, DatumB) VALUES (:GUID, :PID, :Kategorie, :Bezeichnung, "
                                 ":Typ, :Bemerkung, :Daten, :Ersteller, :DatumE, :DatumV, :DatumB)"),
                  p);
        tx.commit();
        return GetIDFromGUID(guid);
    }
    // Only what was changed here, over the record as read: another machine's addition
    // to the same note is not overwritten without a word. A new content is the file
    // the user chose, stored whole; the date of the change goes along.
    const db::Params gelesenWerte = dokumentSpalten(gelesen);
    // If the window changed just the note, this holds Bemerkung alone, and other columns are not
    // written back with values that may be out of date.
    const db::Params aenderungen = GeaenderteWerte(gelesenWerte, dokumentSpalten(w));
    // Kept apart from the changes because today's date is set by the write and is not something
    // the user edited.
    db::Params dazu{{QStringLiteral("DatumB"), os::Clock::today()}};
    if (aMitDaten)
        dazu.insert(QStringLiteral("Daten"), blobParam(aDaten));
    // Saving an unchanged record counts as success but leaves DatumB as it was. This test must
    // look at the changes and the content flag, since the extra values are never empty.
    if (aenderungen.isEmpty() && !aMitDaten)
        return w.ID; // nothing changed here
    const TSatzErgebnis e = SatzSchreiben(DB(), QStringLiteral("Dokumente"), w.ID, gelesenWerte, aenderungen, dazu);
    // The transaction ends before the outcome is reported, so a message box waiting for the user
    // does not keep it open.
    tx.commit();
    if (e.geschrieben())
        return w.ID;
    if (nicht)
        *nicht = e;
    else
        dokumentNichtGespeichert(w.ID, e);
    return -1;
}

int TZLDokumente::ADokument_Save(const TZLDokument &aDokument, const TZLDokument &aGelesen)
{
    // Empty text means that the content is not to be touched: an existing document keeps what it
    // has, and a new one is stored without content. This route therefore cannot clear a stored
    // text.
    return Schreiben(aDokument, aGelesen, !aDokument.Text.isEmpty(), aDokument.Text.toUtf8());
}

// What a note and a text share when a window stores them: edited today.
static TZLDokument DokumentAusFenster(int aDID, int aPID, const QString &aTyp, const QString &aBezeichnung,
                                      const QString &aKategorie, const QDate &aDatumE, int aStatus)
{
    TZLDokument d;
    d.ID = aDID;
    d.PID = aPID;
    d.Typ = aTyp;
    d.Bezeichnung = aBezeichnung;
    d.Kategorie = aKategorie;
    d.DatumE = aDatumE;
    d.DatumB = os::Clock::today();
    d.Status = aStatus;
    return d;
}

int TZLDokumente::SaveNotiz(int aDID, int aPID, const QString &aBezeichnung, const QString &aText,
                            const QString &aKategorie, const QDate &aDatumE, const QDate &aDatumV, int aStatus,
                            TSatzErgebnis *aNicht)
{
    // The text of a note lives in Bemerkung and not in the content column, which is why Schreiben
    // is called below without content.
    TZLDokument d =
        DokumentAusFenster(aDID, aPID, QStringLiteral("NOTIZ"), aBezeichnung, aKategorie, aDatumE, aStatus);
    d.Bemerkung = aText;
    d.DatumV = aDatumV;
    // Given whole, the note replaces what is stored now.
    return Schreiben(d, aDID < 0 ? d : ADokument_Load(aDID), false, {}, aNicht);
}

// Stores an edit against the record the window read at its start, unlike SaveNotiz, which reads
// the row anew. A change made elsewhere meanwhile can thus be noticed and comes back in aNicht, so
// the window can keep the user's text and decide what to do.
int TZLDokumente::UpdateNotiz(int aDID, const TZLDokument &aGelesen, const QDate &aDatumE, const QString &aText,
                              const QString &aKategorie, TSatzErgebnis &aNicht)
{
    // Starting from the record as read leaves date, text and category as the values that can
    // differ; description, pupil and appointment are not counted as changed.
    TZLDokument d = aGelesen;
    d.ID = aDID;
    d.DatumE = aDatumE;
    d.Bemerkung = aText;
    d.Kategorie = aKategorie;
    return Schreiben(d, aGelesen, false, {}, &aNicht);
}

int TZLDokumente::SaveWDT(int aDID, int aPID, const QDate &aDatumE, const QString &aText, const QString &aBezeichnung,
                          const QString &aKategorie, const QString &, int aStatus)
{
    TZLDokument d = DokumentAusFenster(aDID, aPID, QStringLiteral("WDT"), aBezeichnung, aKategorie, aDatumE, aStatus);
    // The text goes to the content column, encoded as UTF-8 on saving, whereas a note keeps its
    // text in Bemerkung.
    d.Text = aText;
    // Given whole, the text replaces what is stored now.
    return ADokument_Save(d, aDID < 0 ? d : ADokument_Load(aDID));
}

// Returns a document's text, whichever column holds it. An unknown ID and an empty document both
// give an empty string, so the result cannot tell them apart.
QString TZLDokumente::GetDocAsString(int aDID)
{
    db::Rows q = DB().query(QStringLiteral("SELECT Daten, Bemerkung, Typ FROM Dokumente WHERE ID=:ID"),
                             {{QStringLiteral("ID"), aDID}});
    if (!q.next())
        return QString();
    const QString text = DokumentText(q.value(0).toByteArray());
    // The fallback is limited to notes, because in other types Bemerkung is a remark about the
    // document and not its content.
    if (text.isEmpty() && q.value(2).toString() == QLatin1String("NOTIZ"))
        return q.value(1).toString();
    return text;
}

QString TZLDokumente::GetBezeichnungFromDID(int aDID)
{
    return ADokument_Load(aDID).Bezeichnung;
}

int TZLDokumente::GetIDFromGUID(const QString &aGUID)
{
    // The default of -1 makes an unknown GUID look like any other document that was not found.
    return DB().scalar(QStringLiteral("SELECT ID FROM Dokumente WHERE GUID=:GUID"), {{QStringLiteral("GUID"), aGUID}},
                       -1)
        .toInt();
}

// Finds a document by pupil, description and type, or gives -1. The type is compared as passed in,
// so it must have the stored form, "PDF" and not "pdf". The ordering makes the choice among
// duplicates predictable, with the lowest ID first.
int TZLDokumente::GetIDFromPIDBezeichungTyp(int aPID, const QString &ABezeichnung, const QString &ATyp)
{
    return DB().scalar(QStringLiteral("SELECT ID FROM Dokumente WHERE (PID=:PID) AND (Bezeichnung=:Bezeichnung) "
                                      "AND (Typ=:DocTyp) ORDER BY ID"),
                       {{QStringLiteral("PID"), aPID},
                        {QStringLiteral("Bezeichnung"), ABezeichnung},
                        {QStringLiteral("DocTyp"), ATyp}},
                       -1)
        .toInt();
}

// Fills a list with the values a column holds, sorted and without duplicates. False means an
// unknown column or a table without rows, and the list is then empty. Rows whose values are all
// empty still give true, with at most the extra entry in the list.
bool TZLDokumente::DatenfeldToStrings(const QString &AFeld, QStringList &AStrings, const QString &ALeerString)
{
    AStrings.clear();
    // The column name becomes part of the statement: only these three.
    static const QStringList columns{QStringLiteral("Kategorie"), QStringLiteral("Ersteller"), QStringLiteral("Typ")};
    const int i = columns.indexOf(AFeld, 0);
    if (i < 0)
        return false;
    // The name is taken from the fixed list and not from the argument, so no text from the caller
    // enters the statement.
    const QString &feld = columns.at(i);
    db::Rows q = DB().query(QStringLiteral("SELECT %1 FROM Dokumente GROUP BY %1 ORDER BY %1").arg(feld));
    bool rows = false;
    while (q.next()) {
        rows = true;
        const QString v = q.value(0).toString();
        // Null and empty values are skipped; an entry for them is added through ALeerString if
        // wanted.
        if (!v.isEmpty())
            AStrings << v;
    }
    if (!rows)
        return false;
    // The marker text means no extra entry. Another value, even an empty one, goes to the front,
    // so "<Alle>" would come before the sorted values.
    if (ALeerString != QLatin1String("<kein Leerstring>"))
        AStrings.prepend(ALeerString);
    return true;
}

// Deletes one document and tells whether a row went. MChanged is cleared first, so a refusal or a
// cancelled question does not leave the result of an earlier call standing.
bool TZLDokumente::DeleteID(int aID, bool aSilent)
{
    MChanged = false;
    if (aID < 0) {
        if (!aSilent)
            ShowPlainMessage(QStringLiteral("Kein Dokument zum Löschen ausgewählt."));
        return false;
    }
    if (!aSilent) {
        // Loaded for its description in the question; a silent deletion saves this read.
        const TZLDokument d = ADokument_Load(aID);
        if (ShowQuestionDialog(nullptr, QStringLiteral("Eintrag aus Dokumentensammlung löschen?"),
                               dokumentZeile(aID, d.Bezeichnung) +
                                   QStringLiteral("<br><br>Das Dokument wird aus der Datenbank gelöscht."),
                               QStringLiteral("Dokument löschen"), QStringLiteral("Abbrechen")) != 1)
            return false;
    }
    // The affected row count decides: a document already deleted elsewhere gives false, though the
    // statement itself succeeded.
    MChanged = DB().exec(QStringLiteral("DELETE FROM Dokumente WHERE ID = :ID"), {{QStringLiteral("ID"), aID}}) > 0;
    return MChanged;
}

// Removes the documents of a pupil without asking and returns their number. Any confirmation has
// to come before this call.
int TZLDokumente::DeletePID(int aPID)
{
    const int n = DB().exec(QStringLiteral("DELETE FROM Dokumente WHERE PID = :PID"), {{QStringLiteral("PID"), aPID}});
    MChanged = n > 0;
    return n;
}

namespace {

// The condition is built in one place so that listing and deleting a period cannot drift apart in
// what they cover.
TSQLCondition dokumenteImZeitraum(const QDate &von, const QDate &bis)
{
    return TageCondition(QStringLiteral("DatumE"), von, bis);
}

// Shared by NotizenIDs and DeleteNotizen, so the notes listed and the notes deleted follow the
// same rule. Other document types of the pupil are not touched.
TSQLCondition notizenVon(int pid)
{
    return {QStringLiteral("PID = :PID AND Typ = :Typ"), {{QStringLiteral("PID"), pid}, {QStringLiteral("Typ"), QStringLiteral("NOTIZ")}}};
}

} // namespace

// Gives the IDs to ask the user about. The same list is meant to be handed to DeleteZeitraum as
// gefragt, with the same two dates.
QList<int> TZLDokumente::IDsZeitraum(const QDate &aDatumVon, const QDate &aDatumBis)
{
    return GefragteLesen(DB(), QStringLiteral("Dokumente"), dokumenteImZeitraum(aDatumVon, aDatumBis));
}

TSchuelerLoeschung TZLDokumente::DeleteZeitraum(const QDate &aDatumVon, const QDate &aDatumBis, const QList<int> &gefragt)
{
    // The check against the confirmed IDs and the deletion share one transaction, which is
    // committed before the result is evaluated.
    db::Transaction tx(DB());
    const TSchuelerLoeschung l = GefragteLoeschen(DB(), QStringLiteral("Dokumente"), dokumenteImZeitraum(aDatumVon, aDatumBis), gefragt,
                                                  GefragteAlsAnzahl("Eintrag der Dokumentensammlung",
                                                                    "Einträge der Dokumentensammlung"));
    tx.commit();
    MChanged = l.Geloescht > 0;
    return l;
}

QList<int> TZLDokumente::NotizenIDs(int aPID)
{
    return GefragteLesen(DB(), QStringLiteral("Dokumente"), notizenVon(aPID));
}

// Works like DeleteZeitraum but for a pupil's notes: the caller passes the IDs obtained from
// NotizenIDs, and MChanged follows the number actually deleted.
TSchuelerLoeschung TZLDokumente::DeleteNotizen(int aPID, const QList<int> &gefragt)
{
    db::Transaction tx(DB());
    const TSchuelerLoeschung l =
        GefragteLoeschen(DB(), QStringLiteral("Dokumente"), notizenVon(aPID), gefragt, GefragteAlsAnzahl("Notiz", "Notizen"));
    tx.commit();
    MChanged = l.Geloescht > 0;
    return l;
}

// Empties the table without a question and returns the number of rows removed.
int TZLDokumente::DeleteAll()
{
    const int n = DB().exec(QStringLiteral("DELETE FROM Dokumente"));
    MChanged = n > 0;
    return n;
}

// ---- taking over, opening and saving out

int TZLDokumente::SaveDocDLG(QWidget *AOwner, int aDID, int aPID, const QString &aTyp, const QString &aText,
                             const QString &aFile, const QString &aDocBezeichung, const QString &aPIDName)
{
    // Cleared at the start because several paths leave early without storing anything.
    MChanged = false;
    TZLDokument w;
    w.PID = aPID;
    w.Typ = aTyp;
    w.Bezeichnung = aDocBezeichung;
    w.DatumE = os::Clock::today();
    // The given ID is a first choice and is replaced below when a file is taken over. A row found
    // under the number used in the end is what fills gefunden.
    int dokumentNr = aDID;
    int gefunden = -1;
    TZLDokument gelesen; // the stored document it goes over, as read

    // Interim report cards store their PDF files without asking.
    const bool zwischenzeugnis = w.Bezeichnung.startsWith(QLatin1String("Zwischenzeugnis"));
    if (zwischenzeugnis)
        w.Kategorie = QStringLiteral("Zwischenzeugnis");

    const QFileInfo file(aFile);
    // A path that does not name an existing file is treated as if none had been given, without a
    // message.
    const bool mitDatei = !aFile.isEmpty() && file.isFile();
    if (mitDatei) {
        // The base name keeps inner dots: "Brief.2.pdf" gives the description "Brief.2" and the
        // type PDF. A description passed in has priority.
        if (w.Bezeichnung.isEmpty())
            w.Bezeichnung = file.completeBaseName();
        const QString ext = DokumentTyp(file.suffix());
        w.Typ = ext.isEmpty() ? QStringLiteral("XXX") : ext;
        w.DatumE = file.lastModified().date();
        // With a file, the pupil, description and type decide what is overwritten, not aDID.
        // Taking over the same file twice therefore updates the first document; without a match
        // the result is -1 and a new one is created.
        dokumentNr = GetIDFromPIDBezeichungTyp(aPID, w.Bezeichnung, w.Typ);
    }
    if (dokumentNr >= 0) {
        const TZLDokument row = ADokument_Load(dokumentNr);
        // If the row no longer exists, gefunden stays at -1 and the document is stored as a new
        // one.
        if (row.ID >= 0) {
            gefunden = row.ID;
            gelesen = row;
            // Saved first, because the next assignment replaces the whole record with the stored
            // one, including the category set above.
            const QString kategorie = w.Kategorie;
            w = row;
            if (zwischenzeugnis)
                w.Kategorie = kategorie;
            // The stored row brought its old date along, so the date of the file has to be set
            // again.
            if (mitDatei)
                w.DatumE = file.lastModified().date();
        }
    }

    if (!zwischenzeugnis) {
        TfrmDokumenteEintrag dlg(*this, AOwner);
        dlg.lbTitel->setText(gefunden < 0 ? QStringLiteral("Neues Dokument speichern")
                                          : QStringLiteral("Dokument Nr. ") + QString::number(gefunden) +
                                                QStringLiteral(" ändern"));
        dlg.lbPIDName->setText(aPIDName);
        dlg.SetDokument(w);
        // The dialog shows the record and, when confirmed, writes the user's values back into it.
        // Cancelling clears the description, so it leaves by the same exit as an empty
        // description.
        if (dlg.execute())
            dlg.GetDokument(w);
        else
            w.Bezeichnung.clear();
    }
    if (w.Bezeichnung.isEmpty())
        return -1;

    QByteArray daten;
    // Text passed in goes before the file; the file is read when there is no text.
    if (!aText.isEmpty()) {
        daten = aText.toUtf8();
    } else if (mitDatei) {
        QFile f(aFile);
        // A file that cannot be read ends the call before the write, so an existing document keeps
        // its content.
        if (!f.open(QIODevice::ReadOnly)) {
            ShowMessageDialog(AOwner, QStringLiteral("Dokument nicht gespeichert"),
                              QStringLiteral("Die Datei ") + MsgText(aFile) +
                                  QStringLiteral(" konnte nicht gelesen werden:<br>") + MsgText(f.errorString()),
                              QStringLiteral("W"));
            return -1;
        }
        daten = f.readAll();
    }
    // Set after the dialog, so that the search result decides between insert and update, whatever
    // the record held before.
    w.ID = gefunden;
    // A file counts as content even if it has no bytes, and then replaces what is stored. With
    // neither text nor file, the descriptive columns alone are written.
    const int result = Schreiben(w, gelesen, !aText.isEmpty() || mitDatei, daten);
    MChanged = result >= 0;
    return result;
}

// Writes the content to the run folder and hands the copy to the desktop. True means that the copy
// was written, even when no program could be started for it; false means there is no copy from
// this call.
bool TZLDokumente::OpenDocStandardprogramm(int aDID)
{
    // Checked first because the file name would otherwise be empty and writing would fail with a
    // less helpful message.
    if (ZLRunDir().isEmpty()) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Öffnen des Dokuments"),
                          QStringLiteral("Der temporäre Ordner des Programms ist nicht verfügbar."), QStringLiteral("W"));
        return false;
    }
    db::Rows q = DB().query(QStringLiteral("SELECT Typ, Daten FROM Dokumente WHERE ID=:ID"),
                             {{QStringLiteral("ID"), aDID}});
    if (!q.next())
        return false;
    const QString typ = DokumentTyp(q.value(0).toString());
    const QString path = DocumentTempFileName(aDID, typ);
    QString error;
    const QByteArray daten = q.value(1).toByteArray();
    if (!writeWhole(path, daten, &error)) {
        ShowMessageDialog(nullptr, QStringLiteral("Fehler beim Öffnen des Dokuments"), MsgText(error),
                          QStringLiteral("W"));
        return false;
    }
    // Remembers the stored bytes behind the copy, after it was written successfully. UpdateDoc
    // compares against them to see whether the database has changed since.
    FKopieGelesen.insert(aDID, daten);
    // The type is tested before the desktop is called, so a type outside the list is written but
    // not started.
    if (!DokumentTypOeffnen(typ) || !OpenDocument(path, false)) {
        ShowMessageDialog(nullptr, QStringLiteral("Dokument öffnen"),
                          QStringLiteral("Auf dem Rechner wurde kein Programm zum Öffnen der ") + MsgText(typ) +
                              QStringLiteral("-Datei gefunden"),
                          QStringLiteral("I"));
    }
    return true;
}

// Reads a file back into the document, by default the copy made on opening. The silent flag
// suppresses the question and the success box, but failures after that point are still reported.
// The early exits for a missing document or file give false without a message.
bool TZLDokumente::UpdateDoc(int aDID, const QString &aFile, bool ASilent)
{
    if (aDID < 0)
        return false;
    const TZLDokument d = ADokument_Load(aDID);
    if (d.ID < 0)
        return false;
    // The name is derived from the stored type, so it matches the copy as long as the type was not
    // changed after opening.
    const QString path = aFile.isEmpty() ? DocumentTempFileName(aDID, d.Typ) : aFile;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (!ASilent &&
        ShowQuestionDialog(nullptr, QStringLiteral("Dokument aktualisieren"),
                           dokumentZeile(aDID, d.Bezeichnung) +
                               QStringLiteral("<br><br>Wenn Sie das Dokument mit einen anderen Programm geöffnet und "
                                              "geändert haben, können Sie hiermit die in der Dokumentensammlung "
                                              "gespeicherte Version aktualisieren."),
                           QStringLiteral("Dokument aktualisieren"), QStringLiteral("Abbrechen")) != 1)
        return false;
    TSatzErgebnis erg;
    QByteArray neu;
    try {
        QFile f(path);
        // Thrown as a database error so that an unreadable file and a failed statement end in the
        // same message below.
        if (!f.open(QIODevice::ReadOnly))
            throw db::Error(db::ErrorCode::General, f.errorString());
        neu = f.readAll();
        // The copy goes over the content it was made from: what another machine stored
        // meanwhile is not replaced without a word. A file given by the caller
        // replaces what is stored now.
        const auto kopie = FKopieGelesen.constFind(aDID);
        // The remembered bytes are the basis if the copy is read back. If the document was not
        // opened in this run, or a file was given, the current content is used, so an earlier
        // change elsewhere is not reported.
        const QVariant gelesen =
            aFile.isEmpty() && kopie != FKopieGelesen.cend()
                ? blobParam(*kopie)
                : DB().scalar(QStringLiteral("SELECT Daten FROM Dokumente WHERE ID=:ID"), {{QStringLiteral("ID"), aDID}});
        // The content is passed as the value expected and the value wanted, so a difference in the
        // row is a conflict. Example: opened with A, stored elsewhere as B, edited here to C. The
        // first call expects A and is refused.
        erg = SatzSchreiben(DB(), QStringLiteral("Dokumente"), aDID, {{QStringLiteral("Daten"), gelesen}},
                          {{QStringLiteral("Daten"), blobParam(neu)}}, {{QStringLiteral("DatumB"), os::Clock::today()}});
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Dokument konnte nicht aktualisiert werden"), MsgText(e.message()),
                          QStringLiteral("W"));
        return false;
    }
    const bool ok = erg.geschrieben();
    if (ok) {
        // The file just stored becomes the new basis; otherwise a second update after further
        // editing would be refused because of this program's own write.
        FKopieGelesen.insert(aDID, neu);
    } else if (erg.status == TSatzSchreiben::Geaendert) {
        // Said once: asked again, the copy replaces the content as it is stored now.
        FKopieGelesen.insert(aDID, DB().scalar(QStringLiteral("SELECT Daten FROM Dokumente WHERE ID=:ID"),
                                               {{QStringLiteral("ID"), aDID}})
                                       .toByteArray());
        ShowMessageDialog(nullptr, QStringLiteral("Dokument nicht aktualisiert"),
                          QStringLiteral("<b>Dokument ") + QString::number(aDID) +
                              QStringLiteral("</b><br><br>Das Dokument wurde inzwischen an einem anderen Arbeitsplatz "
                                             "ge\u00E4ndert. Ihre ge\u00E4nderte Datei wurde nicht eingelesen und bleibt "
                                             "erhalten. Wenn Sie das Dokument erneut aktualisieren, ersetzt sie die "
                                             "Version des anderen Arbeitsplatzes."),
                          QStringLiteral("W"));
    } else {
        // Covers the remaining outcomes, such as a document deleted in the meantime.
        dokumentNichtGespeichert(aDID, erg);
    }
    if (ok && !ASilent)
        ShowMessageDialog(nullptr, QStringLiteral("Dokument wurde aktualisiert"),
                          QStringLiteral("<b>Dokument ") + QString::number(aDID) +
                              QStringLiteral("</b><br><br>Die geänderte Datei wurde eingelesen und die in der "
                                             "Dokumentensammlung gespeicherte Version aktualisiert."),
                          QStringLiteral("I"));
    return ok;
}

namespace {
// Holds the folder of the last successful export for as long as the program runs. Being returned
// by reference, it is both read and set through this function.
QString &exportFolder()
{
    static QString folder;
    return folder;
}
} // namespace

// Saves a document to a file chosen by the user. Cancelling gives false without a message, just
// like an unknown ID; a failed write is reported.
bool TZLDokumente::ExportDoc(QWidget *AOwner, int aDID)
{
    db::Rows q = DB().query(QStringLiteral("SELECT Typ, Bezeichnung, Daten, Bemerkung FROM Dokumente WHERE ID=:ID"),
                             {{QStringLiteral("ID"), aDID}});
    if (!q.next())
        return false;
    // A note is exported as a text file, since its type is not a usable file suffix.
    const bool notiz = q.value(0).toString() == QLatin1String("NOTIZ");
    QString typ = notiz ? QStringLiteral("TXT") : DokumentTyp(q.value(0).toString());
    if (typ.isEmpty())
        typ = QStringLiteral("XXX");
    QByteArray daten = q.value(2).toByteArray();
    // Notes usually have an empty content column, so their text is taken from Bemerkung and
    // written as UTF-8.
    if (notiz && daten.isEmpty())
        daten = q.value(3).toString().toUtf8();
    // The suffix is added before the name is made valid, so the complete name is checked: "Brief"
    // of type PDF is offered as "Brief.pdf".
    const QString name = MakeValidFileName(q.value(1).toString() + QLatin1Char('.') + typ.toLower(), false);
    QString start = exportFolder();
    if (start.isEmpty())
        start = QDir::homePath();
    const QString target = ui::Presenter::instance().saveFileName(
        AOwner, {QStringLiteral("Dokument speichern unter"), QDir(start).filePath(name),
                 typ + QStringLiteral("-Datei (*.") + typ + QLatin1Char(')')});
    if (target.isEmpty())
        return false;
    QString error;
    if (!writeWhole(target, daten, &error)) {
        ShowMessageDialog(AOwner, QStringLiteral("Dokument speichern unter"),
                          QStringLiteral("Die Datei ") + MsgText(target) +
                              QStringLiteral(" konnte nicht geschrieben werden:<br>") + MsgText(error),
                          QStringLiteral("W"));
        return false;
    }
    // Remembered after the write succeeded, so a folder that could not be written to is not
    // offered next time.
    exportFolder() = QFileInfo(target).absolutePath();
    return true;
}

bool TZLDokumente::OpenDocImage(QWidget *AOwner, int aDID)
{
    db::Rows q = DB().query(QStringLiteral("SELECT ID, Typ, Bezeichnung, Daten FROM Dokumente WHERE ID=:ID"),
                             {{QStringLiteral("ID"), aDID}});
    if (!q.next())
        return false;
    QByteArray daten = q.value(3).toByteArray();
    if (daten.isEmpty())
        return false;
    // The buffer works on this array without a copy, so the array must outlive it. Both stay alive
    // until the window has returned.
    QBuffer buffer(&daten);
    buffer.open(QIODevice::ReadOnly);
    TfrmShowImage window(AOwner);
    return window.execute(QLatin1Char(' ') + q.value(2).toString(), buffer);
}

// Chooses how to open a document by its type, with the first match winning. The type comes from
// the caller and is not read from the row, so it has to belong to the given ID.
void TZLDokumente::OpenDoc(QWidget *AOwner, int aDID, const QString &aTyp)
{
    const QString typ = DokumentTyp(aTyp);
    if (typ == QLatin1String("NOTIZ")) {
        DLGNotiz(AOwner, aDID, -1, typ);
        return;
    }
    // Applies if a text window has been registered. Without one, TXT goes on to the desktop
    // program, while WDT and KVZ end in the offer to save a file.
    if ((typ == QLatin1String("WDT") || typ == QLatin1String("KVZ") || typ == QLatin1String("TXT")) && OpenWPDBText) {
        OpenWPDBText(AOwner, aDID);
        return;
    }
    // These four are shown in the program's own window. JPEG, TIFF and GIF are not among them and
    // go to the desktop program further down.
    if (typ == QLatin1String("JPG") || typ == QLatin1String("TIF") || typ == QLatin1String("BMP") ||
        typ == QLatin1String("PNG")) {
        OpenDocImage(AOwner, aDID);
        return;
    }
    if (DokumentTypOeffnen(typ)) {
        OpenDocStandardprogramm(aDID);
        return;
    }
    // A type no program here opens is not handed to the desktop: it could be a program.
    if (ShowQuestionDialog(AOwner, QStringLiteral("Dokument öffnen"),
                           QStringLiteral("Dokumente vom Typ ") + MsgText(typ.isEmpty() ? QStringLiteral("XXX") : typ) +
                               QStringLiteral(" können nicht direkt geöffnet werden. Sie können das Dokument als "
                                              "Datei speichern und mit einem passenden Programm öffnen."),
                           QStringLiteral("Dokument speichern unter..."), QStringLiteral("Abbrechen")) == 1)
        ExportDoc(AOwner, aDID);
}

// The window lives for the duration of this call and works on this service, so the service must
// not be finalized while it is open.
bool TZLDokumente::DLGNotiz(QWidget *AOwner, int aDID, int aPID, const QString &aTyp)
{
    TfrmNotiz dlg(*this, AOwner);
    return dlg.execute(aDID, aPID, aTyp);
}

bool TZLDokumente::NotizenPID(QWidget *AOwner, int aSID)
{
    TfrmNotizenPID window(*this, AOwner);
    return window.Execute(aSID);
}

void TZLDokumente::PrintNotiz(int aDID)
{
    PrintSelection.Titel = QStringLiteral("Notiz-Nr. ") + QString::number(aDID);
    TListQuery q;
    // The pupil's ID is named SID because d.* already brings a column ID. The inner join means
    // that a note without a matching pupil yields no row to print.
    q << QStringLiteral("SELECT d.*") << QStringLiteral(", s.ID AS SID, s.Name, s.Vorname, s.Klasse, s.Stufe, s.Schulform")
      << QStringLiteral("FROM Dokumente d") << QStringLiteral("JOIN Schueler s ON (s.ID=d.PID)")
      << QStringLiteral("WHERE d.ID=:DID");
    q.values.insert(QStringLiteral("DID"), aDID);
    PrintListPreview(q, QStringLiteral("Formular "), QString(), QStringLiteral("FR3_Aktennotiz"));
}

// Repeated calls keep the existing object, and with it the remembered copies and the connection
// function.
void ZLDokumentInit()
{
    if (!gDokumente)
        gDokumente = new TZLDokumente;
}

void ZLDokumentFinalize()
{
    // Deleting null does nothing, so this also works without a preceding init. Resetting the
    // pointer lets a later init create a new object.
    delete gDokumente;
    gDokumente = nullptr;
}
