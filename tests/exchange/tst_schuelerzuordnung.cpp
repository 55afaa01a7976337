// The table that decides who a record from another machine is about, row by
// row, on both engines: one school of namesakes, twins, a renamed pupil and a
// pupil without birth date, and for every row of the table a record that
// lands on it. A failure names the row and what the lookup answered.

#include "exchange/ZLDatenaustauschDB.h"
#include "records/PupilsDB.h"
#include "support/ScriptedPresenter.h"

#include <QUuid>

using namespace kvtest;

namespace {

// A record as a reader hands it over; roles name pupils of the school below.
struct Satz {
    const char *zeile; // the row of the table it lands on, and what it is
    const char *name;
    const char *vorname;
    QDate geb;
    const char *guidVon = nullptr; // the GUID of this pupil here
    const char *idVon = nullptr;   // the ID of this pupil here ("neu": above every pupil here)
    const char *klasse = "";
    bool noten = false;
    // The pupil found (a role), or "-" and a part of the reason, "~" for
    // nobody of that name, "!" for namesakes of another birth date.
    const char *erwartet = "";
    bool hier = false; // found under another name or birth date
    bool fremdeDatei = false; // the ID is another database's (else this school's file)
    // For a pupil new in a copy of this database: the copy also carries this
    // pupil with his number and GUID here, so it held everybody up to him.
    const char *kopieBis = nullptr;
};

const QList<Satz> &saetze()
{
    static const QList<Satz> t{
        {"1 Vorname fehlt", "Albers", "", QDate(2015, 3, 1), "Anna", nullptr, "", false, "-Name oder Vorname fehlt"},
        {"2 GUID von Anna, Name und Datum von Ben 3a", "Brandt", "Ben", QDate(2015, 5, 5), "Anna", nullptr, "", true,
         "-Name und Geburtsdatum sind die von Brandt, Ben (3a"},
        {"2 GUID von Anna, Name und Datum eines anderen, Großschrift", "BRANDT", "ben", QDate(2015, 5, 5), "Anna",
         nullptr, "", false, "-Name und Geburtsdatum sind die von"},
        {"5b ID von Tom bestätigt ihn nicht, Name und Datum sind Tims", "Zwilling", "Tim", QDate(2015, 1, 1), nullptr,
         "Tom", "", true, "Tim"},
        {"2 GUID von Tom, Name seines Zwillings hier ohne Datum", "Zwo", "Tim", QDate(2015, 1, 1), "Tom 2", nullptr, "",
         true, "-der Name ist der von Zwo, Tim"},
        {"5d ID von Tom bestätigt ihn nicht, Name seines Zwillings hier ohne Datum", "Zwo", "Tim", QDate(2015, 1, 1),
         nullptr, "Tom 2", "", true, "-ohne Geburtsdatum vorhanden"},
        {"3 GUID eines von zwei Gleichnamigen ohne Geburtsdatum", "Ohne", "Olga", QDate(), "Olga 2", nullptr, "", true,
         "Olga 2"},
        {"3 GUID, hier umbenannt", "Bauer", "Ben", QDate(2015, 2, 2), "Baur", nullptr, "", true, "Baur", true},
        {"3 GUID, andere Schreibweise", "ALBERS", "anna", QDate(2015, 3, 1), "Anna", nullptr, "", true, "Anna"},
        {"3 GUID, beide ohne Geburtsdatum", "Groß", "Greta", QDate(), "Greta", nullptr, "", true, "Greta"},
        {"3 ID, Nachname hier berichtigt: Vorname und Datum bestätigen", "Bauer", "Ben", QDate(2015, 2, 2), nullptr,
         "Baur", "", true, "Baur", true},
        {"3 GUID, Name nur in den Buchstaben berichtigt", "Yilmaz", "Ayse", QDate(), "Ayşe", nullptr, "", true, "Ayşe",
         true},
        {"3 ID, Name nur in den Buchstaben berichtigt", "Yilmaz", "Ayse", QDate(), nullptr, "Ayşe", "", true, "Ayşe",
         true},
        {"3 GUID, Geburtsdatum hier berichtigt", "Müller", "Max", QDate(2016, 6, 6), "Max", nullptr, "", true, "Max",
         true},
        {"5e ID, anderes Geburtsdatum: vielleicht berichtigt", "Müller", "Max", QDate(2016, 6, 6), nullptr, "Max", "",
         true, "-vielleicht Müller, Max (3a, geb. 04.04.2015)"},
        {"3 ID einer anderen Datenbank zählt nicht: nach Namen", "Bauer", "Ben", QDate(2015, 2, 2), nullptr, "Baur",
         "", true, "-vielleicht Baur, Ben (3a, geb. 02.02.2015)", false, true},
        {"4 GUID von Anna, unbekanntes Kind", "Zorn", "Xaver", QDate(2016, 4, 4), "Anna", nullptr, "", true,
         "-Name und Geburtsdatum passen nicht"},
        {"4 GUID von Anna, Geschwister mit anderem Datum", "Albers", "Arne", QDate(2017, 7, 7), "Anna", nullptr, "",
         true, "-Name und Geburtsdatum passen nicht"},
        {"4 ID allein einer anderen Datenbank: nach Namen", "Neu", "Nina", QDate(2016, 1, 1), nullptr, "Anna", "", true,
         "~"},
        {"4 ID allein einer anderen Datenbank, Namensvetter hier", "Brandt", "Ben", QDate(2014, 2, 2), nullptr, "Anna",
         "", true, "Ben 4b"},
        {"5a niemand dieses Namens", "Neu", "Nina", QDate(2016, 1, 1), nullptr, nullptr, "", false, "~"},
        {"5b Buchstaben in Grundform", "Yilmaz", "Ayse", QDate(2015, 11, 11), nullptr, nullptr, "", false, "Ayşe"},
        {"5b ß als ss, Großschrift", "GROSS", "GISELA", QDate(2015, 7, 7), nullptr, nullptr, "", true, "Gisela"},
        {"5b Bindestrich als Leerzeichen", "Müller Lüdenscheidt", "Mia", QDate(2015, 8, 8), nullptr, nullptr, "", true,
         "Mia"},
        {"5b Buchstabe mit Zeichen in Grundform", "Sahin", "Sena", QDate(2015, 10, 10), nullptr, nullptr, "", true,
         "Sena"},
        {"5 zwei hier falten sich gleich", "Weiß", "Wanda", QDate(2015, 12, 12), nullptr, nullptr, "3a", true,
         "-Weiß, Wanda (3a, geb. 12.12.2015) und Weiss, Wanda (4b, geb. 12.12.2014)"},
        {"5a Vorname und Datum in der Klasse der Zeile: umbenannt", "Bauer", "Ben", QDate(2015, 2, 2), nullptr, nullptr,
         "3a", true, "-vielleicht Baur, Ben (3a, geb. 02.02.2015)"},
        {"5a Vorname und Datum in einer anderen Klasse: umbenannt und versetzt", "Bauer", "Ben", QDate(2015, 2, 2),
         nullptr, nullptr, "4b", true, "-vielleicht Baur, Ben (3a, geb. 02.02.2015)"},
        {"5a Vorname und Datum, die Datei nennt keine Klasse", "Bauer", "Ben", QDate(2015, 2, 2), nullptr, nullptr, "",
         true, "-vielleicht Baur, Ben (3a, geb. 02.02.2015)"},
        {"5a Vorname berichtigt, gleicher Klang", "Yilmaz", "Mohammed", QDate(2015, 6, 15), nullptr, nullptr, "4b",
         true, "-vielleicht Yilmaz, Muhammad (3a, geb. 15.06.2015)"},
        {"5a Vorname vertippt", "Müller", "Mac", QDate(2015, 4, 4), nullptr, nullptr, "", true,
         "-vielleicht Müller, Max (3a, geb. 04.04.2015)"},
        {"5a Zwilling mit anderem Vornamen, die andere ist hier: vielleicht sie", "Kaya", "Ela", QDate(2016, 2, 2),
         nullptr, nullptr, "3a", true, "-vielleicht Kaya, Ece (3a, geb. 02.02.2016)"},
        {"5a Vorname anders geschrieben, Datum eine Ziffer weg", "Yilmaz", "Mohammed", QDate(2015, 6, 16), nullptr,
         nullptr, "3a", true, "-vielleicht Yilmaz, Muhammad (3a, geb. 15.06.2015)"},
        {"5a ein anderes Kind: anderer Nachname, Datum eine Ziffer weg", "Zorn", "Muhammad", QDate(2015, 6, 16),
         nullptr, nullptr, "3a", true, "~"},
        {"5a nur der Vorname, Nachname geändert (Heirat, Adoption)", "Krause", "Jörg", QDate(2015, 10, 25), nullptr,
         nullptr, "", true, "-vielleicht Kühn, Jörg (3a, geb. 25.10.2015)"},
        {"5a nur der Nachname, Koseform", "Kühn", "Schorsch", QDate(2015, 10, 25), nullptr, nullptr, "", true,
         "-vielleicht Kühn, Jörg (3a, geb. 25.10.2015)"},
        {"5a Namen vertauscht", "Max", "Müller", QDate(2015, 4, 4), nullptr, nullptr, "", true,
         "-vielleicht Müller, Max (3a, geb. 04.04.2015)"},
        {"5a ohne Datum, Nachname eine Taste weg mit anderem Klang", "Yilmas", "Muhammad", QDate(), nullptr, nullptr,
         "3a", true, "-vielleicht Yilmaz, Muhammad (3a, geb. 15.06.2015)"},
        {"5a ID eines Zwillings, anderer Vorname: vielleicht er", "Zwei", "Tom", QDate(2016, 1, 1), nullptr, "Tim 3",
         "", true, "-vielleicht Zwei, Tim (3a, geb. 01.01.2016)"},
        {"GUID eines Abgängers, die Zeile genau die wieder eingetragene: sie", "Lange", "Lea", QDate(2015, 3, 3),
         "Lea AB", nullptr, "3a", true, "Lea"},
        {"ID eines Abgängers, die Zeile genau die wieder eingetragene: sie", "Lange", "Lea", QDate(2015, 3, 3), nullptr,
         "Lea AB", "", true, "Lea"},
        {"GUID eines Abgängers, die Zeile genau die wieder eingetragene mit berichtigtem Datum: er", "Hoff", "Hugo",
         QDate(2014, 5, 16), "Hugo AB", nullptr, "3a", true, "Hugo"},
        {"3 GUID eines Abgängers, niemand wieder eingetragen", "Celik", "Cem", QDate(2010, 1, 1), "Cem AB", nullptr,
         "3a", true, "Cem AB"},
        {"5b ein Namensvetter mit dem Datum", "Brandt", "Ben", QDate(2015, 5, 5), nullptr, nullptr, "", true, "Ben"},
        {"5b andere Großschreibung", "ALBERS", "Anna", QDate(2015, 3, 1), nullptr, nullptr, "", true, "Anna"},
        {"5c zwei mit dem Datum", "Doppelt", "Dana", QDate(2015, 9, 9), nullptr, nullptr, "", false,
         "-Schüler mehrfach vorhanden"},
        {"5d Namensvetter ohne Datum", "Groß", "Greta", QDate(2015, 6, 6), nullptr, nullptr, "", false,
         "-ohne Geburtsdatum vorhanden"},
        {"5e anderes Datum in der Klasse der Zeile: vielleicht berichtigt", "Albers", "Anna", QDate(2016, 1, 1), nullptr,
         nullptr, "3a", false,
         "-Schüler nicht eingelesen: vielleicht Albers, Anna (3a, geb. 01.03.2015) – bitte prüfen; ist es dasselbe Kind, "
         "bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, wo die Datei geschrieben wurde, so schreiben wie hier und die Datei noch "
         "einmal einlesen; ist es ein anderes Kind, bitte im Schülerfenster mit „Neu“ anlegen und noch einmal einlesen"},
        {"5e eine Ziffer vertippt", "Albers", "Anna", QDate(2015, 3, 4), nullptr, nullptr, "", false,
         "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"5e Tag und Monat vertauscht", "Albers", "Anna", QDate(2015, 1, 3), nullptr, nullptr, "1a", false,
         "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"5e zwei Ziffern vertauscht", "Albers", "Anna", QDate(2015, 3, 10), nullptr, nullptr, "", false,
         "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"5e neuer Erstklässler, Namensvetter älter", "Albers", "Anna", QDate(2018, 8, 8), nullptr, nullptr, "1a", false,
         "!"},
        {"5e ohne Klasse, Daten weit auseinander", "Albers", "Anna", QDate(2016, 1, 1), nullptr, nullptr, "", false, "!"},
        {"5e Abgänger ist kein Kandidat für eine Klasse", "Celik", "Cem", QDate(2015, 7, 7), nullptr, nullptr, "3a",
         false, "!"},
        {"5e Abgänger mit vertipptem Datum", "Celik", "Cem", QDate(2010, 1, 10), nullptr, nullptr, "", false,
         "-vielleicht Celik, Cem (<AB>, geb. 01.01.2010)"},
        {"5e neu in einer Kopie dieser Datenbank, Namensvetterin in der Klasse: vielleicht", "Albers", "Anna",
         QDate(2016, 1, 1), nullptr, "neu", "3a", true, "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"5a Nummer schon einmal vergeben, der Doppelte hier gelöscht: nicht neu in einer Kopie", "Mueller", "Max",
         QDate(2015, 4, 4), nullptr, "Gelöscht", "3a", true, "-vielleicht Müller, Max (3a, geb. 04.04.2015)"},
        {"5e neu in einer Kopie dieser Datenbank, Datum eine Ziffer weg", "Albers", "Anna", QDate(2015, 3, 4), nullptr,
         "neu", "", true, "!", false, false, "Hugo"},
        {"5e neu in einer Kopie, wie weit sie reicht unbekannt: vielleicht", "Albers", "Anna", QDate(2015, 3, 4),
         nullptr, "neu", "", true, "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"5a neu in einer Kopie dieser Datenbank, Vorname nah, in der Klasse", "Yilmaz", "Mohammed", QDate(2015, 6, 15),
         nullptr, "neu", "3a", true, "-vielleicht Yilmaz, Muhammad (3a, geb. 15.06.2015)", false, false, "Hugo"},
        {"5a neu in einer Kopie dieser Datenbank, Vorname nah, andere Klasse", "Yilmaz", "Mohammed", QDate(2015, 6, 15),
         nullptr, "neu", "4b", true, "~", false, false, "Hugo"},
        {"5a neu in einer Kopie, nach der Kopie hier getippt: vielleicht", "Hof", "Hugo", QDate(2014, 5, 16), nullptr,
         "neu", "", true, "-Hoff, Hugo (3a, geb. 16.05.2014)", false, false, "Mehmet"},
        {"5a neu in einer Kopie, die ihn schon hatte", "Hof", "Hugo", QDate(2014, 5, 16), nullptr, "neu", "", true, "~",
         false, false, "Hugo"},
        {"5a neu in der Datei einer anderen Datenbank, Vorname nah: vielleicht", "Yilmaz", "Mohammed",
         QDate(2015, 6, 15), nullptr, "neu", "3a", true, "-vielleicht Yilmaz, Muhammad (3a, geb. 15.06.2015)", false,
         true},
        {"5e ID einer Kopie dieser Datenbank, die es hier gibt: vielleicht", "Albers", "Anna", QDate(2016, 1, 1),
         nullptr, "Ben", "3a", true, "-vielleicht Albers, Anna (3a, geb. 01.03.2015)"},
        {"4 GUID des Zwillings, er selbst noch nicht hier", "Zwei", "Tom", QDate(2016, 1, 1), "Tim 3", nullptr, "",
         true, "-laut Datei ist es hier Zwei, Tim (3a, geb. 01.01.2016), doch der Vorname ist ein anderer"},
        {"4 GUID, Vorname hier berichtigt: beide Wege genannt", "Yilmaz", "Mohammed", QDate(2015, 6, 15), "Muhammad",
         nullptr, "", true,
         "-doch der Vorname ist ein anderer – bitte prüfen; ist es dasselbe Kind, bitte Namen und Geburtsdatum hier im Schülerfenster so schreiben wie in der Datei oder dort, "
         "wo die Datei geschrieben wurde, so schreiben wie hier und die Datei noch einmal einlesen"},
        {"3a GUID eines Abgängers, mit berichtigtem Nachnamen wieder eingetragen", "Roth", "Rolf", QDate(2014, 4, 14),
         "Rolf AB", nullptr, "3a", true,
         "-der Abgänger Roth, Rolf (<AB>, geb. 14.04.2014), in der Klasse steht Rot, Rolf (3a, geb. 14.04.2014) – bitte "
         "prüfen; ist es dasselbe Kind"},
        {"3a ID eines Abgängers, mit berichtigtem Geburtsdatum wieder eingetragen", "Hoff", "Hugo", QDate(2014, 5, 15),
         nullptr, "Hugo AB", "3a", true, "-der Abgänger Hoff, Hugo (<AB>, geb. 15.05.2014), in der Klasse steht Hoff, Hugo "
                                         "(3a, geb. 16.05.2014)"},
        {"3a Name und Datum finden den Abgänger, berichtigt wieder eingetragen", "Roth", "Rolf", QDate(2014, 4, 14),
         nullptr, nullptr, "3a", true, "-der Abgänger Roth, Rolf"},
        {"3a ohne Datum findet der Name den Abgänger, berichtigt wieder eingetragen", "Roth", "Rolf", QDate(), nullptr,
         nullptr, "", false, "-der Abgänger Roth, Rolf"},
        {"5f ohne Datum, zwei Namensvettern", "Brandt", "Ben", QDate(), nullptr, nullptr, "", false,
         "-2 Schüler dieses Namens"},
        {"5g ohne Datum, Klasse widerspricht", "Graf", "Gero", QDate(), nullptr, nullptr, "3a", false,
         "-Datei: Klasse 3a, hier: Klasse 4b"},
        {"5h nur Noten, ohne Datum, nichts bestätigt", "Graf", "Gero", QDate(), nullptr, nullptr, "", true,
         "-nichts in der Datei bestätigt ihn"},
        {"5h nur Noten, ohne Datum, Klasse bestätigt", "Graf", "Gero", QDate(), nullptr, nullptr, "4b", true, "Gero"},
        {"5i ohne Datum, keine Noten", "Graf", "Gero", QDate(), nullptr, nullptr, "", false, "Gero"},
    };
    return t;
}

// How schools write one child: each form of a pupil here, of his birth date,
// in a file of another database. None is another child: found where the
// forms fold alike, else refused and named.
struct Form {
    const char *wie;
    const char *name, *vorname;
    QDate geb;
    const char *erwartet; // a role, or the pupil the refusal names
    const char *klasse = "3a"; // the file's class
    const char *geschlecht = ""; // the file's sex of the child
};

const QList<Form> &formenEinesKindes()
{
    static const QList<Form> t{
        {"Rufname eines Doppelvornamens", "Sommer", "Marie", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"Doppelvorname mit Leerzeichen", "Sommer", "Marie Sophie", QDate(2015, 5, 20), "Marie-Sophie"},
        {"Doppelvorname zusammengeschrieben", "Sommer", "Mariesophie", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"zweiter Teil des Doppelvornamens", "Sommer", "Sophie", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"voller Doppelvorname, hier der Rufname", "Kern", "Anna-Lena", QDate(2015, 7, 21), "Kern, Anna (3a"},
        {"voller Doppelvorname mit Leerzeichen, hier der Rufname", "Kern", "Anna Lena", QDate(2015, 7, 21),
         "Kern, Anna (3a"},
        {"Rufname, hier mit Leerzeichen", "Aydin", "Ali", QDate(2015, 8, 22), "Aydin, Ali Can (3a"},
        {"zweiter Nachname dazu", "Schmidt-Weber", "Lena", QDate(2015, 9, 23), "Schmidt, Lena (3a"},
        {"zweiter Nachname weggelassen, Rufname", "Weber", "Jana", QDate(2015, 9, 24), "Schmidt-Weber, Jana Maria (3a"},
        {"Umlaute ausgeschrieben in beiden Namen", "Kuehn", "Joerg", QDate(2015, 10, 25), "Kühn, Jörg (3a"},
        {"Umlaut ausgeschrieben im Nachnamen", "Mueller", "Max", QDate(2015, 4, 4), "Müller, Max (3a"},
        {"ß als ss", "Strauss", "Greta", QDate(2015, 11, 26), "Greta S"},
        {"ohne Akzente", "Lopez", "Jose", QDate(2015, 12, 27), "José"},
        {"Umschrift Mohammed", "Yilmaz", "Mohammed", QDate(2015, 6, 15), "Yilmaz, Muhammad (3a"},
        {"Umschrift Mohamed", "Yilmaz", "Mohamed", QDate(2015, 6, 15), "Yilmaz, Muhammad (3a"},
        {"Rufname, zweiter Vorname weggelassen", "Yilmaz", "Mehmet", QDate(2015, 1, 28), "Yilmaz, Mehmet Ali (3a"},
        {"eine Taste vertippt im Vornamen", "Sommer", "Marei-Sophie", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"eine Taste vertippt im Nachnamen", "Somer", "Marie-Sophie", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"ohne Geburtsdatum, Rufname, in der Klasse", "Aydin", "Ali", QDate(), "Aydin, Ali Can (3a"},
    };
    return t;
}

// Different children who look alike: none is taken for the pupil here he
// resembles; each is made, or refused naming who he could be.
const QList<Form> &aehnlicheKinder()
{
    static const QList<Form> t{
        // A twin who arrives while the other is here is refused, named.
        {"Zwilling mit anderem Doppelvornamen", "Sommer", "Marie-Luise", QDate(2015, 5, 20), "Sommer, Marie-Sophie (3a"},
        {"Zwilling mit anderem Vornamen", "Kaya", "Ela", QDate(2016, 2, 2), "Kaya, Ece (3a"},
        {"Geschwister mit Doppelnamen-Teil, anderes Alter", "Sommer", "Marie", QDate(2017, 3, 3), "~", "1a"},
        {"Geschwister", "Sommer", "Paul", QDate(2017, 1, 1), "~", "1a"},
        {"Zwilling beim Doppelnachnamen", "Schmidt", "Tom", QDate(2015, 9, 23), "Schmidt, Lena (3a"},
        {"Namensvetter anderen Alters", "Albers", "Anna", QDate(2018, 8, 8), "!", "1a"},
        // A twin of the other sex is no spelling of his; where the file says no sex, she is named.
        {"Zwilling anderen Geschlechts", "Wolf", "Mia", QDate(2016, 3, 3), "~", "3a", "w"},
        {"Zwilling, Geschlecht nicht angegeben", "Wolf", "Mia", QDate(2016, 3, 3), "Wolf, Noah (3a"},
        {"Zwilling gleichen Geschlechts", "Wolf", "Nora", QDate(2016, 3, 3), "Wolf, Noah (3a", "3a", "M"},
        // Born on the same day a year apart, first names alike: siblings, not a year mistyped.
        {"Geschwister am selben Tag ein Jahr später", "Berg", "Lea", QDate(2016, 4, 10), "~", "1a"},
        {"Jahr vertippt, derselbe Vorname", "Berg", "Lena", QDate(2016, 4, 10), "Berg, Lena (3a", "1a"},
    };
    return t;
}

} // namespace

class TestSchuelerZuordnung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { presenter().clear(); }

    void tabelle_data() { addEngineRows(); }
    void tabelle()
    {
        KV_ENGINE_ROW();
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        QHash<QString, int> id;
        QHash<QString, QString> guid;
        const auto schueler = [&](const char *rolle, const char *name, const char *vorname, const char *klasse,
                                  const QDate &geb, const char *geschlecht = nullptr) {
            const QString g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            db::Params p{{QStringLiteral("GUID"), g}};
            if (geschlecht)
                p.insert(QStringLiteral("Geschlecht"), QString::fromLatin1(geschlecht));
            if (geb.isValid())
                p.insert(QStringLiteral("Geburtsdatum"), geb);
            id[QString::fromUtf8(rolle)] = s.pupil(QString::fromUtf8(name), QString::fromUtf8(vorname),
                                                   QString::fromUtf8(klasse), p);
            guid[QString::fromUtf8(rolle)] = g;
        };
        schueler("Anna", "Albers", "Anna", "3a", QDate(2015, 3, 1));
        schueler("Ben", "Brandt", "Ben", "3a", QDate(2015, 5, 5));
        schueler("Ben 4b", "Brandt", "Ben", "4b", QDate(2014, 2, 2));
        schueler("Greta", "Groß", "Greta", "3a", QDate());
        schueler("Baur", "Baur", "Ben", "3a", QDate(2015, 2, 2)); // "Bauer" until the office corrected it
        schueler("Tom", "Zwilling", "Tom", "3a", QDate(2015, 1, 1));
        schueler("Tim", "Zwilling", "Tim", "3a", QDate(2015, 1, 1));
        schueler("Gero", "Graf", "Gero", "4b", QDate());
        schueler("Dana 1", "Doppelt", "Dana", "3a", QDate(2015, 9, 9));
        schueler("Dana 2", "Doppelt", "Dana", "4b", QDate(2015, 9, 9));
        schueler("Olga 1", "Ohne", "Olga", "3a", QDate());
        schueler("Olga 2", "Ohne", "Olga", "3b", QDate());
        schueler("Tom 2", "Zwo", "Tom", "3a", QDate(2015, 1, 1));
        schueler("Tim 2", "Zwo", "Tim", "3a", QDate()); // his birth date not typed yet
        schueler("Ayşe", "Yılmaz", "Ayşe", "3a", QDate(2015, 11, 11)); // "Yilmaz, Ayse" until corrected
        schueler("Max", "Müller", "Max", "3a", QDate(2015, 4, 4));
        schueler("Gisela", "Groß", "Gisela", "3a", QDate(2015, 7, 7));
        schueler("Mia", "Müller-Lüdenscheidt", "Mia", "3a", QDate(2015, 8, 8));
        schueler("Sena", "Şahin", "Sena", "3a", QDate(2015, 10, 10));
        schueler("Wanda", "Weiß", "Wanda", "3a", QDate(2015, 12, 12));
        schueler("Wanda 4b", "Weiss", "Wanda", "4b", QDate(2014, 12, 12));
        schueler("Tim 3", "Zwei", "Tim", "3a", QDate(2016, 1, 1)); // his twin Tom is not here
        schueler("Lea AB", "Lange", "Lea", "<AB>", QDate(2015, 3, 3));
        schueler("Lea", "Lange", "Lea", "3a", QDate(2015, 3, 3)); // typed in again when she came back
        schueler("Cem AB", "Celik", "Cem", "<AB>", QDate(2010, 1, 1));
        schueler("Muhammad", "Yilmaz", "Muhammad", "3a", QDate(2015, 6, 15)); // "Mohammed" until corrected
        schueler("Ece", "Kaya", "Ece", "3a", QDate(2016, 2, 2)); // her twin Ela is not here yet
        // One child each, as the office writes him.
        schueler("Marie-Sophie", "Sommer", "Marie-Sophie", "3a", QDate(2015, 5, 20));
        schueler("Anna K", "Kern", "Anna", "3a", QDate(2015, 7, 21));
        schueler("Ali Can", "Aydin", "Ali Can", "3a", QDate(2015, 8, 22));
        schueler("Lena S", "Schmidt", "Lena", "3a", QDate(2015, 9, 23));
        schueler("Jana", "Schmidt-Weber", "Jana Maria", "3a", QDate(2015, 9, 24));
        schueler("Jörg", "Kühn", "Jörg", "3a", QDate(2015, 10, 25));
        schueler("Greta S", "Strauß", "Greta", "3a", QDate(2015, 11, 26));
        schueler("José", "López", "José", "3a", QDate(2015, 12, 27));
        schueler("Mehmet", "Yilmaz", "Mehmet Ali", "3a", QDate(2015, 1, 28));
        schueler("Noah", "Wolf", "Noah", "3a", QDate(2016, 3, 3), "M"); // his twin sister is not here yet
        schueler("Lena B", "Berg", "Lena", "3a", QDate(2015, 4, 10), "W");
        // Leavers who came back, typed in again with a surname or a birth date corrected.
        schueler("Rolf AB", "Roth", "Rolf", "<AB>", QDate(2014, 4, 14));
        schueler("Rolf", "Rot", "Rolf", "3a", QDate(2014, 4, 14));
        schueler("Hugo AB", "Hoff", "Hugo", "<AB>", QDate(2014, 5, 15));
        schueler("Hugo", "Hoff", "Hugo", "3a", QDate(2014, 5, 16));
        // The highest number given, to a duplicate of Max merged away since.
        schueler("Gelöscht", "Mueller", "Max", "3a", QDate(2015, 4, 4));
        s.db().exec(QStringLiteral("DELETE FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), id.value(QStringLiteral("Gelöscht"))}});

        QStringList fehler;
        for (const Satz &satz : saetze()) {
            TSchuelerZuordnung z(s.db()); // each record a read of its own
            if (satz.kopieBis) {
                const QString rolle = QString::fromUtf8(satz.kopieBis);
                z.DateiLesen({{{}, {}, {id.value(rolle), guid.value(rolle), true, {}}}});
            }
            TSchuelerIdentitaet wer;
            wer.Name = QString::fromUtf8(satz.name);
            wer.Vorname = QString::fromUtf8(satz.vorname);
            wer.Geburtsdatum = satz.geb;
            TSchuelerHinweise h;
            h.Klasse = QString::fromUtf8(satz.klasse);
            h.Noten = satz.noten;
            TSchuelerHerkunft woher;
            if (satz.guidVon)
                woher.GUID = guid.value(QString::fromUtf8(satz.guidVon)).toLower(); // as another machine may write it
            if (satz.idVon)
                woher.ID = qstrcmp(satz.idVon, "neu") == 0 ? *std::max_element(id.cbegin(), id.cend()) + 1
                                                           : id.value(QString::fromUtf8(satz.idVon));
            woher.EigeneDatei = !satz.fremdeDatei;
            const TSchuelerTreffer t = z.Suchen(wer, h, woher);
            const QString erwartet = QString::fromUtf8(satz.erwartet);
            QString ist;
            if (t.gefunden())
                ist = id.key(t.ID, QStringLiteral("ID %1").arg(t.ID));
            else if (t.art == TSchuelerTreffer::NichtVorhanden)
                ist = QStringLiteral("~");
            else if (t.art == TSchuelerTreffer::AnderesGeburtsdatum)
                ist = QStringLiteral("!");
            else
                ist = QStringLiteral("-") + t.Grund;
            const bool passt = erwartet.startsWith(QLatin1Char('-'))
                                   ? ist.startsWith(QLatin1Char('-')) && ist.contains(erwartet.mid(1))
                                   : ist == erwartet && (!t.gefunden() || t.Hier.has_value() == satz.hier);
            if (!passt)
                fehler << QString::fromUtf8(satz.zeile) + QStringLiteral(": ") + ist +
                              (t.Hier ? QStringLiteral(" (hier: ") + t.Hier->Text() + QLatin1Char(')') : QString()) +
                              QStringLiteral(" statt ") + erwartet;
        }
        // Every form a school writes one child in, and children who look alike,
        // each in a file of another database that names the class.
        for (const QList<Form> *tabelle : {&formenEinesKindes(), &aehnlicheKinder()})
            for (const Form &f : *tabelle) {
                const TSchuelerZuordnung z(s.db());
                const TSchuelerIdentitaet wer{QString::fromUtf8(f.name), QString::fromUtf8(f.vorname),
                                              QString::fromUtf8(f.geschlecht), {}, f.geb};
                const TSchuelerTreffer t = z.Suchen(wer, {QString::fromUtf8(f.klasse), QString::fromUtf8(f.klasse).left(1).toInt(), 0, true}, {});
                const QString erwartet = QString::fromUtf8(f.erwartet);
                const bool passt = erwartet == QLatin1String("~")   ? t.art == TSchuelerTreffer::NichtVorhanden
                                   : erwartet == QLatin1String("!") ? t.art == TSchuelerTreffer::AnderesGeburtsdatum
                                   : erwartet.contains(QLatin1Char('('))
                                       ? t.art == TSchuelerTreffer::Unsicher &&
                                             t.Grund.contains(QStringLiteral("vielleicht ") + erwartet)
                                       : t.gefunden() && t.ID == id.value(erwartet);
                if (!passt)
                    fehler << QString::fromUtf8(f.wie) + QStringLiteral(": ") + wer.Text() + QStringLiteral(" -> ") +
                                  (t.gefunden() ? id.key(t.ID) : QString::number(t.art) + QLatin1Char(' ') + t.Grund) +
                                  QStringLiteral(" statt ") + erwartet;
            }
        for (const QString &f : std::as_const(fehler))
            qInfo().noquote() << f;
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n'))));
    }

    // Namesakes the same file names apart are two children: the second is
    // not refused for the first one the read has just made.
    void neuInDiesemLesen_data() { addEngineRows(); }
    void neuInDiesemLesen()
    {
        KV_ENGINE_ROW();
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        TSchuelerZuordnung z(s.db());
        TSchuelerIdentitaet erste{QStringLiteral("Neumann"), QStringLiteral("Nele"), {}, {}, QDate(2015, 5, 5)};
        QCOMPARE(z.Suchen(erste).art, TSchuelerTreffer::NichtVorhanden);
        const int id = s.pupil(erste.Name, erste.Vorname, QStringLiteral("3a"),
                               {{QStringLiteral("Geburtsdatum"), erste.Geburtsdatum}});
        z.Neu(id, erste, {QStringLiteral("3a")});
        TSchuelerIdentitaet zweite = erste;
        zweite.Geburtsdatum = QDate(2016, 6, 6);
        QCOMPARE(z.Suchen(zweite).art, TSchuelerTreffer::AnderesGeburtsdatum);
        // The school's own namesake, a date one slip apart, is somebody the row could be.
        const TSchuelerTreffer t =
            z.Suchen({QStringLiteral("Albers"), QStringLiteral("Anna"), {}, {}, QDate(2015, 1, 3)});
        QCOMPARE(t.art, TSchuelerTreffer::Unsicher);
        QVERIFY2(t.Grund.contains(QStringLiteral("vielleicht Albers, Anna")), qPrintable(t.Grund));
    }

    // Two pupils of one file are never one pupil here: a child typed twice in
    // the writer's database (by his GUID there, else his number there, else
    // his names and birth date) is refused the second time, both named; the
    // rows of one pupil of the file keep finding him.
    void einKindZweimalInDerDatei_data()
    {
        addEngineRows({QStringLiteral("GUID"), QStringLiteral("ID"), QStringLiteral("Name")});
    }
    void einKindZweimalInDerDatei()
    {
        KV_ENGINE_ROW();
        QFETCH(QString, fall);
        const QString &wie = fall;
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const QDate geb(2015, 3, 1);
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                                 {{QStringLiteral("Geburtsdatum"), geb}});
        s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("3a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 5, 5)}});
        TSchuelerZuordnung z(s.db());
        // The finished one and the blank leftover: the same names, the same birth
        // date; by names alone one has no birth date.
        const TSchuelerIdentitaet fertig{QStringLiteral("Albers"), QStringLiteral("Anna"), {}, {}, geb};
        TSchuelerIdentitaet rest = fertig;
        TSchuelerHerkunft erste, zweite;
        if (wie == QLatin1String("GUID")) {
            erste.GUID = QUuid::createUuid().toString();
            zweite.GUID = QUuid::createUuid().toString();
        } else if (wie == QLatin1String("ID")) {
            erste = {3, {}, false};
            zweite = {9, {}, false};
        } else {
            rest.Vorname = QStringLiteral("ANNA");
            rest.Geburtsdatum = QDate();
        }
        const TSchuelerHinweise h{QStringLiteral("3a")};
        QCOMPARE(z.Suchen(fertig, h, erste).ID, anna);
        QCOMPARE(z.Suchen(fertig, h, erste).ID, anna); // his next row
        const TSchuelerTreffer t = z.Suchen(rest, h, zweite);
        if (wie == QLatin1String("Name")) {
            QCOMPARE(t.ID, anna); // by names alone, one pupil of the file
            return;
        }
        QCOMPARE(t.art, TSchuelerTreffer::Unsicher);
        QVERIFY2(t.Grund.contains(QStringLiteral("Albers, Anna (3a, geb. 01.03.2015) ist hier schon Albers, Anna "
                                                 "(geb. 01.03.2015) aus derselben Datei zugeordnet")),
                 qPrintable(t.Grund));
        QCOMPARE(z.Suchen(fertig, h, erste).ID, anna);
        // A pupil the read made serves the row it was made for, and no second one.
        const bool perGuid = wie == QLatin1String("GUID");
        const TSchuelerHerkunft ninaHer = perGuid ? TSchuelerHerkunft{0, QStringLiteral("{a}")} : TSchuelerHerkunft{4};
        const TSchuelerHerkunft andere = perGuid ? TSchuelerHerkunft{0, QStringLiteral("{b}")} : TSchuelerHerkunft{5};
        const TSchuelerIdentitaet nina{QStringLiteral("Neumann"), QStringLiteral("Nina"), {}, {}, QDate(2016, 6, 6)};
        TSchuelerZuordnung &lesen = z;
        QCOMPARE(lesen.Suchen(nina, h, ninaHer).art, TSchuelerTreffer::NichtVorhanden);
        const int neu = s.pupil(nina.Name, nina.Vorname, QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), nina.Geburtsdatum}});
        lesen.Neu(neu, nina, h);
        QCOMPARE(lesen.Suchen(nina, h, ninaHer).ID, neu);
        QCOMPARE(lesen.Suchen(nina, h, andere).art, TSchuelerTreffer::Unsicher);
    }

    // A GUID learned from one database keeps the one the others know: the
    // office learns the subject teacher's GUID for Ben, renames him, and the
    // class teacher's file, which carries the office's GUID, still finds him;
    // the subject teacher's next one only where both his names or his own
    // GUID confirm him.
    void gelernteGuids_data() { addEngineRows(); }
    void gelernteGuids()
    {
        KV_ENGINE_ROW();
        PupilsDB s(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);
        const QString buero = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        const QString fachlehrer = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        const QDate geb(2015, 2, 2);
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        const int ben = s.pupil(QStringLiteral("Bauer"), QStringLiteral("Ben"), QStringLiteral("3a"),
                                {{QStringLiteral("Geburtsdatum"), geb}, {QStringLiteral("GUID"), buero}});
        const TSchuelerIdentitaet bauer{QStringLiteral("Bauer"), QStringLiteral("Ben"), {}, {}, geb};
        {
            TSchuelerZuordnung z(s.db());
            const TSchuelerHerkunft vomFachlehrer{7, fachlehrer, false};
            const TSchuelerTreffer t = z.Suchen(bauer, {QStringLiteral("3a")}, vomFachlehrer);
            QCOMPARE(t.ID, ben);
            QVERIFY(z.GuidUebernehmen(s.db(), t, vomFachlehrer));
            QVERIFY(!z.GuidUebernehmen(s.db(), t, vomFachlehrer)); // known now: nothing more to learn
            // A later row of the same read comes by the GUID just learned for
            // his names: the note says so, not that the file had his GUID.
            const TSchuelerIdentitaet gross{QStringLiteral("Bauer"), QStringLiteral("Bén"), {}, {}, geb};
            const TSchuelerTreffer wieder = z.Suchen(gross, {QStringLiteral("3a")}, vomFachlehrer);
            QVERIFY2(wieder.gefunden() && wieder.ID == ben && wieder.Hier, qPrintable(wieder.Grund));
            QVERIFY2(wieder.UmbenanntText(gross).endsWith(QStringLiteral("(nach dem Namen)")),
                     qPrintable(wieder.UmbenanntText(gross)));
        }
        QCOMPARE(s.value(QStringLiteral("SELECT GUID FROM Schueler WHERE ID=:S"), {{QStringLiteral("S"), ben}}).toString(),
                 buero);
        s.db().exec(QStringLiteral("UPDATE Schueler SET Name='Baur' WHERE ID=:S"), {{QStringLiteral("S"), ben}});
        // His own GUID confirms him by first name and birth date, and the note says so.
        TSchuelerTreffer t = TSchuelerZuordnung(s.db()).Suchen(bauer, {QStringLiteral("3a")}, {3, buero.toLower(), false});
        QVERIFY2(t.gefunden() && t.ID == ben, qPrintable(t.Grund));
        QVERIFY(t.Hier.has_value());
        QVERIFY2(t.UmbenanntText(bauer).endsWith(QStringLiteral("(gleiche GUID)")), qPrintable(t.UmbenanntText(bauer)));
        // A GUID learned here was learned by names, and confirms only with
        // both of his: the subject teacher's file that still says "Bauer" is
        // refused and names him ...
        t = TSchuelerZuordnung(s.db()).Suchen(bauer, {QStringLiteral("3a")}, {3, fachlehrer, false});
        QVERIFY2(!t.gefunden() && t.Grund.contains(QStringLiteral("vielleicht Baur, Ben (3a, geb. 02.02.2015)")),
                 qPrintable(t.Grund));
        // ... unless her file knows him by his own GUID too (learned from the
        // office's file): then it finds him renamed, his data here not overwritten.
        t = TSchuelerZuordnung(s.db()).Suchen(bauer, {QStringLiteral("3a")}, {3, fachlehrer, false, {buero}});
        QVERIFY2(t.gefunden() && t.ID == ben && t.PerGuid && t.Hier.has_value(), qPrintable(t.Grund));
        const TSchuelerIdentitaet baur{QStringLiteral("Baur"), QStringLiteral("Ben"), {}, {}, geb};
        t = TSchuelerZuordnung(s.db()).Suchen(baur, {QStringLiteral("3a")}, {3, fachlehrer, false});
        QVERIFY2(t.gefunden() && t.ID == ben && t.PerGuid && !t.Hier, qPrintable(t.Grund));
        // Both names confirm him also where his birth date was corrected here.
        const TSchuelerIdentitaet baurAlt{QStringLiteral("Baur"), QStringLiteral("Ben"), {}, {}, QDate(2015, 2, 3)};
        t = TSchuelerZuordnung(s.db()).Suchen(baurAlt, {QStringLiteral("3a")}, {3, fachlehrer, false});
        QVERIFY2(t.gefunden() && t.ID == ben && t.Hier.has_value(), qPrintable(t.Grund));
        QVERIFY2(t.UmbenanntText(baurAlt).endsWith(QStringLiteral("(gleiche GUID)")), qPrintable(t.UmbenanntText(baurAlt)));
        // A first name that differs never confirms.
        const TSchuelerIdentitaet bea{QStringLiteral("Baur"), QStringLiteral("Bea"), {}, {}, geb};
        t = TSchuelerZuordnung(s.db()).Suchen(bea, {QStringLiteral("3a")}, {3, fachlehrer, false});
        QVERIFY2(!t.gefunden() && t.Grund.contains(QStringLiteral("Baur, Ben (3a, geb. 02.02.2015)")), qPrintable(t.Grund));
        // A number given again to another child does not inherit the GUIDs
        // learned for the one who had it.
        s.db().exec(QStringLiteral("UPDATE Schueler SET GUID=:G WHERE ID=:S"),
                    {{QStringLiteral("G"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
                     {QStringLiteral("S"), ben}});
        QVERIFY(!TSchuelerZuordnung(s.db()).GuidVorhanden(fachlehrer));
    }
};

KV_TEST_MAIN(TestSchuelerZuordnung)
#include "tst_schuelerzuordnung.moc"
