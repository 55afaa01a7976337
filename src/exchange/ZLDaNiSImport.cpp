/*
 * Imports pupils from a DaNiS MySQL database through a connection that exists only for one call.
 * The login dialog collects the access data, ReadSchuelerFromDaNiSMySQL opens the connection with
 * them, runs one large SELECT and hands the rows to the TSchuelerLeser. Failures to connect or
 * read are put into the TLeseErgebnis. The returned bool only tells whether the user confirmed the
 * dialog, so after true the caller still has to look at ergebnis.Ok.
 */
#include "exchange/ZLDaNiSImport.h"

#include "exchange/ZLSchuelerImport.h"
#include "platform/db/Rows.h"
#include "platform/ui/Presenter.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The column aliases are the names under which the reader receives the values, so renaming one
// changes its input. Inner joins leave out pupils without a yearly record, group, school form or
// class teacher; left joins keep those who merely lack a picture, address, contact or guardian.
// The MIN subqueries stop a pupil from appearing several times: of two contacts of the same kind
// with Ids 17 and 23 only 17 is joined. A pupil with two yearly records in the current school year
// still gives two rows.
QString DaNiSImportSQL()
{
    // Guardians: one per pupil and kind (Art 1 the father, first guardian; Art 0
    // the mother, second guardian); contacts: one per person and kind.
    return QStringLiteral(
        "SELECT gruppe.Bezeichnung AS Klasse, gruppe.Jahrgangsstufe AS Stufe, schulform.Kuerzel AS Schulform, "
        "lehrer.Kuerzel AS Klassenlehrer, person.IdentNummer AS SIDCode, person.Nachname AS Name, "
        "person.Vornamen AS Vorname, person.Rufname AS Rufname, person.Geschlecht AS Geschlecht, "
        "person.Geburtsdatum AS Geburtsdatum, person.Geburtsort AS Geburtsort, bild.Data AS Bild, "
        "landiso.Code AS Staat, konfession.Bezeichnung AS Konfession, adresse.Strasse AS Strasse, "
        "adresse.OPNV AS Linie, ort.PLZ AS PLZ, ort.Name AS Ort, ort.Ortsteil AS Ortsteil, ort.Name AS Landkreis, "
        "ktel.Adresse AS Telefon, kmail.Adresse AS EMail, kfax.Adresse AS Fax, "
        "vater.Nachname AS EB1Name, vater.Rufname AS EB1Vorname, mutter.Nachname AS EB2Name, "
        "mutter.Rufname AS EB2Vorname, schueler.Ersteinschuljahr AS Einschuljahr, "
        "schueler.Aufnahmedatum AS Zugangdatum, schueler.VonSchule AS ZugangSchule, "
        "schueler.Abgangsdatum AS Abgangdatum, schueler.NachSchule AS Abgangschule, "
        "schueler.Fahrschueler AS MFahrschueler, schueler.Wiederholer AS Wiederholungen "
        "FROM schueler "
        "INNER JOIN jahrgangsdaten ON schueler.Id = jahrgangsdaten.SchuelerId "
        "INNER JOIN gruppe ON gruppe.Id = jahrgangsdaten.GruppeId "
        "INNER JOIN schulgliederung ON schulgliederung.Id = gruppe.SchulgliederungId "
        "INNER JOIN schuljahr ON schuljahr.Id = schulgliederung.SchuljahrId "
        "INNER JOIN schulform ON schulform.Id = schulgliederung.SchulformID "
        "INNER JOIN lehrer ON lehrer.Id = gruppe.LehrerId1 "
        "LEFT JOIN (SELECT schuelerverantwortlicher.SchuelerId, MIN(verantwortlicher.Id) AS PersonId "
        "  FROM schuelerverantwortlicher "
        "  LEFT JOIN verantwortlicher ON verantwortlicher.Id = schuelerverantwortlicher.VerantwortlicherId "
        "  WHERE verantwortlicher.Erziehungsberechtigt = 1 AND verantwortlicher.Art = 1 "
        "  GROUP BY schuelerverantwortlicher.SchuelerId) va ON va.SchuelerId = schueler.Id "
        "LEFT JOIN person vater ON vater.Id = va.PersonId "
        "LEFT JOIN (SELECT schuelerverantwortlicher.SchuelerId, MIN(verantwortlicher.Id) AS PersonId "
        "  FROM schuelerverantwortlicher "
        "  LEFT JOIN verantwortlicher ON verantwortlicher.Id = schuelerverantwortlicher.VerantwortlicherId "
        "  WHERE verantwortlicher.Erziehungsberechtigt = 1 AND verantwortlicher.Art = 0 "
        "  GROUP BY schuelerverantwortlicher.SchuelerId) vm ON vm.SchuelerId = schueler.Id "
        "LEFT JOIN person mutter ON mutter.Id = vm.PersonId "
        "LEFT JOIN person ON person.Id = schueler.Id "
        "LEFT JOIN bild ON bild.Id = person.Id "
        "LEFT JOIN konfession ON konfession.Id = person.KonfessionId "
        "LEFT JOIN landiso ON landiso.Id = person.StaatsangehoerigkeitId "
        "LEFT JOIN (SELECT PersonId, MIN(Id) AS Id FROM adresse WHERE Hauptwohnsitz = 1 GROUP BY PersonId) ha "
        "  ON ha.PersonId = person.Id "
        "LEFT JOIN adresse ON adresse.Id = ha.Id "
        "LEFT JOIN ort ON ort.Id = adresse.OrtId "
        "LEFT JOIN (SELECT PersonId, MIN(Id) AS Id FROM kontakt WHERE Art = 0 GROUP BY PersonId) kt ON kt.PersonId = person.Id "
        "LEFT JOIN kontakt ktel ON ktel.Id = kt.Id "
        "LEFT JOIN (SELECT PersonId, MIN(Id) AS Id FROM kontakt WHERE Art = 1 GROUP BY PersonId) km ON km.PersonId = person.Id "
        "LEFT JOIN kontakt kmail ON kmail.Id = km.Id "
        "LEFT JOIN (SELECT PersonId, MIN(Id) AS Id FROM kontakt WHERE Art = 3 GROUP BY PersonId) kf ON kf.PersonId = person.Id "
        "LEFT JOIN kontakt kfax ON kfax.Id = kf.Id "
        "WHERE schuljahr.Aktuell = 1 "
        "ORDER BY person.Nachname, person.Vornamen");
}

// Builds the login form in code. Nothing is checked here and Ok is accepted even with empty
// fields; the caller reads the input fields directly after the dialog has closed, so it must
// outlive that use.
TfrmDaNiSAnmeldung::TfrmDaNiSAnmeldung(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UniConnectDialog1"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    auto *f = new QFormLayout(this);
    // Takes the pointer by reference because it sets the member itself. Each call appends a row,
    // so the order of the calls is the order on screen.
    auto feld = [&](QLineEdit *&e, const char *name, const char *label) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        f->addRow(QString::fromUtf8(label), e);
    };
    feld(eQuelle, "eQuelle", "Quelle");
    eQuelle->setText(QStringLiteral("DaNiS"));
    // Shown for information only; the connection is built from the other fields.
    eQuelle->setReadOnly(true);
    feld(eServer, "eServer", "Server");
    ePort = new QSpinBox(this);
    ePort->setObjectName(QStringLiteral("ePort"));
    ePort->setRange(1, 65535);
    // 3306 is the standard port of MySQL.
    ePort->setValue(3306);
    f->addRow(QStringLiteral("Port"), ePort);
    feld(eBenutzername, "eBenutzername", "Benutzername");
    feld(eKennwort, "eKennwort", "Kennwort");
    eKennwort->setEchoMode(QLineEdit::Password);
    feld(eDatenbank, "eDatenbank", "Datenbank");
    auto *knoepfe = new QDialogButtonBox(this);
    knoepfe->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btOk"));
    knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btAbbrechen"));
    f->addRow(knoepfe);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool ReadSchuelerFromDaNiSMySQL(QWidget *owner, TSchuelerLeser &leser, TLeseErgebnis &ergebnis)
{
    TfrmDaNiSAnmeldung dialog(owner);
    if (ui::Presenter::instance().execDialog(&dialog) != QDialog::Accepted)
        return false;
    // addDatabase replaces an existing connection of the same name, so a fresh UUID keeps this one
    // apart from others in the program.
    const QString name = QStringLiteral("kv-danis-") + QUuid::createUuid().toString(QUuid::Id128);
    bool verbunden = false;
    {
        // db and the query live in a block of their own because removeDatabase must run after the
        // last object using the connection is gone; otherwise Qt warns that the connection is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(dialog.eServer->text().trimmed());
        db.setPort(dialog.ePort->value());
        db.setUserName(dialog.eBenutzername->text());
        db.setPassword(dialog.eKennwort->text());
        db.setDatabaseName(dialog.eDatenbank->text().trimmed());
        // TLS first; a server without it is reached as it offers itself.
        const QString ca = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        // The timeout is in seconds and holds for each attempt, so an unreachable server can block
        // the caller for both attempts in turn.
        const QString basis = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
        db.setConnectOptions(basis + (QFile::exists(ca) ? QStringLiteral(";SSL_CA=") + ca : QString()));
        verbunden = db.open();
        if (!verbunden) {
            // Options take effect only when a connection is opened, so they are replaced before
            // the second open().
            db.setConnectOptions(basis);
            verbunden = db.open();
        }
        // Cleared only after the second attempt, which still needs it, and on success as well as
        // on failure.
        db.setPassword(QString());
        if (!verbunden) {
            ergebnis.Ok = false;
            ergebnis.Titel = QStringLiteral("Keine Verbindung zur Datenbank möglich");
            ergebnis.Meldung = QStringLiteral("Keine Verbindung zur Datenbank möglich");
        } else {
            // Has to come before the SELECT, since it sets the character set in which the server
            // sends the results that follow.
            db.exec(QStringLiteral("SET NAMES utf8mb4"));
            QSqlQuery q(db);
            // Must be set before exec to have an effect. It spares the driver from caching the
            // result for backward moves, which a single pass over the rows does not need.
            q.setForwardOnly(true);
            // A db::Error from the query, the reading of the rows or the reader ends up in
            // ergebnis instead of leaving the function, so the connection is closed and removed
            // afterwards.
            try {
                if (!q.exec(DaNiSImportSQL()))
                    db::failIfBrokenOff(q, std::nullopt, DaNiSImportSQL());
                db::Rows rows = db::Rows::readAll(q, DaNiSImportSQL(), std::nullopt);
                // Replaces the whole result, including anything the caller had put into it before.
                ergebnis = leser.ReadSchuelerFromQuery(rows);
            } catch (const db::Error &e) {
                ergebnis.Ok = false;
                ergebnis.Titel = QStringLiteral("Die Schülerdaten konnten nicht gelesen werden");
                ergebnis.Meldung = e.message();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return true;
}
