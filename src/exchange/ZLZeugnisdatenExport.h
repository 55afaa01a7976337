#pragma once
// Grades, texts, courses, remarks and absences read out of stored report cards
// and written as single entries for other programs: text (TXT/CSV), dBase with
// memo file, spreadsheet, XML, or a grade-book file whose grade table holds them.

#include "exchange/ZLNotenbuchdatei.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "platform/db/Fwd.h"
#include "platform/wp/Fwd.h"

// One entry of a report card: a subject or absence code with its values.
struct TZeugnisdatenEintrag {
    QString FachKZ;
    QString Note;
    QString Kurs;
    QString Anmerkung;
    QString Text;
    QString WahlfachName; // the subject name of an elective
};

// The entries of one document in the order of its fields: "Note_K@..." gives K's
// grade with course, remark bookmark and elective name, "Text_K@..." K's text,
// and every absence field code + "@zeugnis" (FTG, FTGE, FTGUE, FST, FSTE,
// FSTUE, VSP, VSPE, VSPUE) its count. Only entries with a grade or a text.
QList<TZeugnisdatenEintrag> ReadZeugnisEintraege(const wp::Document &doc);

// One report card of the selection with its pupil's identity.
struct TZeugnisdatenZeugnis {
    int ID = 0;
    QString Schuljahr;
    int Halbjahr = 0;
    int SchuelerID = 0;
    QString Schulform;
    int Stufe = 0;
    QString Klasse;
    QDate Ausstellungsdatum;
    QString Name, Vorname, Geschlecht, Geburtsort;
    int SNR = 0;
    QDate Geburtsdatum;
};

class TZeugnisdatenExport {
public:
    explicit TZeugnisdatenExport(db::Connection &schule);

    // The selection: school year ("2019/2020", empty for all), half-year (0 for
    // all) and class entry ("<alle>" all but the leavers, "<M>" marked report
    // cards, "<AB>" the leavers, empty the cards without class, else that class).
    QString ASchuljahr;
    int AHalbjahr = 0;
    QString AKlasse;
    QString sTrenn = QStringLiteral(";");

    // Called once per report card written with the number done and the total;
    // returning false cancels (nothing is written then).
    std::function<bool(int fertig, int gesamt)> Fortschritt;

    // Reads the report cards of the selection; their number, -1 when the
    // selection failed.
    int SelectZeugnisse();
    const QList<TZeugnisdatenZeugnis> &Zeugnisse() const { return FZeugnisse; }

    // The proposed file name for a format's extension ("dbf", "xml", ...).
    QString Dateivorschlag(const QString &endung) const;

    // The writers; each writes the whole file or none and says why in *fehler.
    bool ExportText(const QString &datei, QString *fehler = nullptr);
    bool ExportDBF(const QString &datei, QString *fehler = nullptr);
    bool ExportXLS(const QString &datei, QString *fehler = nullptr);
    bool ExportXML(const QString &datei, QString *fehler = nullptr);
    // The grade-book file with one grade-table row per entry.
    TNotenbuchErgebnis WriteGradeBookFile(const QString &datei, const QString &kennwort);

    // Report cards whose document could not be read in the last run ("Name, Vorname").
    QStringList Unlesbar;
    // Pupils ("Name, Vorname") with letters the file's code page lacks ("?" in the file).
    QStringList Ersetzt;
    // Pupils ("Name, Vorname") with text assessments the file's layout has no column
    // for (the text files): their texts are not in the file.
    QStringList OhneText;

    // Header line of the text files.
    static QString TextKopf();

private:
    // Runs f for every report card with its document's entries; false when cancelled.
    bool jedesZeugnis(const std::function<void(const TZeugnisdatenZeugnis &, const wp::Document &)> &f);
    QString bedingung(const QString &alias, QVariantMap &p) const;

    db::Connection &FDB;
    QList<TZeugnisdatenZeugnis> FZeugnisse;
};
