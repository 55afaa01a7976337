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
    const char *idVon = nullptr;   // the ID of this pupil here
    const char *klasse = "";
    bool noten = false;
    // The pupil found (a role), or "-" and a part of the reason, "~" for
    // nobody of that name, "!" for namesakes of another birth date.
    const char *erwartet = "";
    bool hier = false; // found under another name or birth date
    bool fremdeDatei = false; // the ID is another database's (else this school's file)
};

const QList<Satz> &saetze()
{
    static const QList<Satz> t{
        {"1 Vorname fehlt", "Albers", "", QDate(2015, 3, 1), "Anna", nullptr, "", false, "-Name oder Vorname fehlt"},
        {"2 GUID von Anna, Name und Datum von Ben 3a", "Brandt", "Ben", QDate(2015, 5, 5), "Anna", nullptr, "", true,
         "-Name und Geburtsdatum zu Brandt, Ben"},
        {"2 GUID von Anna, Name und Datum eines anderen, Großschrift", "BRANDT", "ben", QDate(2015, 5, 5), "Anna",
         nullptr, "", false, "-Name und Geburtsdatum zu"},
        {"2 ID von Tom, Name und Datum seines Zwillings Tim", "Zwilling", "Tim", QDate(2015, 1, 1), nullptr, "Tom", "",
         true, "-Name und Geburtsdatum zu Zwilling, Tim"},
        {"2 GUID von Tom, Name seines Zwillings hier ohne Datum", "Zwo", "Tim", QDate(2015, 1, 1), "Tom 2", nullptr, "",
         true, "-der Name zu Zwo, Tim"},
        {"2 ID von Tom, Name seines Zwillings hier ohne Datum", "Zwo", "Tim", QDate(2015, 1, 1), nullptr, "Tom 2", "",
         true, "-der Name zu Zwo, Tim"},
        {"3 GUID eines von zwei Gleichnamigen ohne Geburtsdatum", "Ohne", "Olga", QDate(), "Olga 2", nullptr, "", true,
         "Olga 2"},
        {"3 GUID, hier umbenannt", "Bauer", "Ben", QDate(2015, 2, 2), "Baur", nullptr, "", true, "Baur", true},
        {"3 GUID, andere Schreibweise", "ALBERS", "anna", QDate(2015, 3, 1), "Anna", nullptr, "", true, "Anna"},
        {"3 GUID, beide ohne Geburtsdatum", "Groß", "Greta", QDate(), "Greta", nullptr, "", true, "Greta"},
        {"3 ID, hier umbenannt", "Bauer", "Ben", QDate(2015, 2, 2), nullptr, "Baur", "", true, "Baur", true},
        {"3 GUID, Name nur in den Buchstaben berichtigt", "Yilmaz", "Ayse", QDate(), "Ayşe", nullptr, "", true, "Ayşe",
         true},
        {"3 ID, Name nur in den Buchstaben berichtigt", "Yilmaz", "Ayse", QDate(), nullptr, "Ayşe", "", true, "Ayşe",
         true},
        {"3 GUID, Geburtsdatum hier berichtigt", "Müller", "Max", QDate(2016, 6, 6), "Max", nullptr, "", true, "Max",
         true},
        {"3 ID, anderes Geburtsdatum: ein anderes Kind, nach Namen", "Müller", "Max", QDate(2016, 6, 6), nullptr, "Max",
         "", true, "!"},
        {"3 ID einer anderen Datenbank zählt nicht: nach Namen", "Bauer", "Ben", QDate(2015, 2, 2), nullptr, "Baur",
         "", true, "~", false, true},
        {"4 GUID von Anna, unbekanntes Kind", "Zorn", "Xaver", QDate(2016, 4, 4), "Anna", nullptr, "", true,
         "-Name und Geburtsdatum passen nicht"},
        {"4 GUID von Anna, Geschwister mit anderem Datum", "Albers", "Arne", QDate(2017, 7, 7), "Anna", nullptr, "",
         true, "-Name und Geburtsdatum passen nicht"},
        {"4 ID allein einer anderen Datenbank: nach Namen", "Neu", "Nina", QDate(2016, 1, 1), nullptr, "Anna", "", true,
         "~"},
        {"4 ID allein einer anderen Datenbank, Namensvetter hier", "Brandt", "Ben", QDate(2014, 2, 2), nullptr, "Anna",
         "", true, "Ben 4b"},
        {"5a niemand dieses Namens", "Neu", "Nina", QDate(2016, 1, 1), nullptr, nullptr, "", false, "~"},
        {"5a Buchstaben in Grundform finden niemanden", "Yilmaz", "Ayse", QDate(2015, 11, 11), nullptr, nullptr, "",
         false, "~"},
        {"5b ein Namensvetter mit dem Datum", "Brandt", "Ben", QDate(2015, 5, 5), nullptr, nullptr, "", true, "Ben"},
        {"5b andere Großschreibung", "ALBERS", "Anna", QDate(2015, 3, 1), nullptr, nullptr, "", true, "Anna"},
        {"5c zwei mit dem Datum", "Doppelt", "Dana", QDate(2015, 9, 9), nullptr, nullptr, "", false,
         "-Schüler mehrfach vorhanden"},
        {"5d Namensvetter ohne Datum", "Groß", "Greta", QDate(2015, 6, 6), nullptr, nullptr, "", false,
         "-ohne Geburtsdatum vorhanden"},
        {"5e nur andere Geburtsdaten", "Albers", "Anna", QDate(2016, 1, 1), nullptr, nullptr, "", false, "!"},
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
                                  const QDate &geb) {
            const QString g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            db::Params p{{QStringLiteral("GUID"), g}};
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

        const TSchuelerZuordnung z(s.db());
        QStringList fehler;
        for (const Satz &satz : saetze()) {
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
                woher.ID = id.value(QString::fromUtf8(satz.idVon));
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
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n'))));
    }
};

KV_TEST_MAIN(TestSchuelerZuordnung)
#include "tst_schuelerzuordnung.moc"
