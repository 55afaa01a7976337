#include "exchange/ZLFotoImport.h"

#include "exchange/ZLDatenaustauschDB.h"
#include "platform/db/Connection.h"
#include "records/ZLSchuelerBild.h"

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

namespace {
constexpr int FotoHoehe = 200;
constexpr int FotoQualitaet = 60;

// A number of the date part; 0 when it is none.
int teil(const QString &text, int von, int laenge)
{
    bool ok = false;
    const int n = text.mid(von, laenge).toInt(&ok);
    return ok ? n : 0;
}
} // namespace

TFotoName FotoDateiname(const QString &datei)
{
    QString s = QFileInfo(datei).completeBaseName().normalized(QString::NormalizationForm_C);
    s.replace(QLatin1Char(','), QLatin1Char('_'));
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    static const QRegularExpression unterstriche(QStringLiteral("_{2,}"));
    s.replace(unterstriche, QStringLiteral("_"));
    TFotoName n;
    // The date stands at the end: eight digits, also without "_" before them.
    // A last part of other digits is read as day, month and year as far as it goes.
    static const QRegularExpression achtZiffern(QStringLiteral("(?<![0-9])([0-9]{8})$"));
    static const QRegularExpression letzterTeil(QStringLiteral("_([0-9]+)$"));
    QString d;
    QRegularExpressionMatch m = achtZiffern.match(s);
    if (!m.hasMatch())
        m = letzterTeil.match(s);
    if (m.hasMatch()) {
        d = m.captured(1);
        s.truncate(m.capturedStart(0));
    }
    // The surname ends at the first "_"; the first name is all that follows, so
    // "Anna Lena" stays one first name.
    const qsizetype trenner = s.indexOf(QLatin1Char('_'));
    n.Name = (trenner < 0 ? s : s.left(trenner)).trimmed();
    n.Vorname = trenner < 0 ? QString() : s.mid(trenner + 1).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    const int tag = teil(d, 0, 2), monat = teil(d, 2, 2), jahr = teil(d, 4, 4);
    if (tag != 0 && monat != 0 && jahr != 0)
        n.Geburtsdatum = QDate(jahr, monat, tag); // invalid for an impossible day
    // Eight digits that name no day are a date all the same: no pupil is matched
    // by name alone against them.
    n.DatumUngueltig = d.size() == 8 && !n.Geburtsdatum.isValid();
    return n;
}

QStringList FotoDateien(const QString &ordner)
{
    static const QStringList endungen{QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("BMP"),
                                      QStringLiteral("TIF"), QStringLiteral("PNG")};
    QStringList out;
    const QFileInfoList liste =
        QDir(ordner).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : liste)
        if (endungen.contains(f.suffix().toUpper()))
            out << f.fileName();
    return out;
}

QByteArray FotoJpeg(const QImage &bild)
{
    QByteArray bytes;
    if (bild.isNull() || bild.height() <= 0)
        return bytes;
    const QImage skaliert = bild.scaledToHeight(FotoHoehe, Qt::SmoothTransformation);
    // A fresh image carries none of the source's text keys, which the JPEG
    // writer would store as comments; transparent parts become white.
    QImage sauber(skaliert.size(), QImage::Format_RGB32);
    sauber.fill(Qt::white);
    {
        QPainter p(&sauber);
        p.drawImage(0, 0, skaliert);
    }
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    QImageWriter w(&puffer, "jpeg");
    w.setQuality(FotoQualitaet);
    if (!w.write(sauber))
        bytes.clear();
    return bytes;
}

TFotoImport::TFotoImport(db::Connection &schule, const QString &tabelle) : FSchule(schule), FTabelle(tabelle)
{
}

TFotoImport::~TFotoImport() = default;

bool TFotoImport::Oeffnen()
{
    FOffen = false;
    FSchueler.clear();
    FZuordnung.reset();
    static const QRegularExpression bezeichner(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!bezeichner.match(FTabelle).hasMatch())
        return false;
    try {
        if (!FSchule.tableExists(FTabelle))
            return false;
        db::Rows q = FSchule.query(QStringLiteral("SELECT ID, Name, Vorname, Geburtsdatum, MLock FROM ") + FTabelle +
                                    QStringLiteral(" ORDER BY ID"));
        while (q.next())
            FSchueler.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                              AustauschDatum(q.value(3)),
                              SchuelerNamenSchluessel(q.value(1).toString(), q.value(2).toString()),
                              q.value(4).toBool()});
        q.finish();
        FZuordnung = std::make_unique<TSchuelerZuordnung>(FSchule, FTabelle);
    } catch (const db::Error &) {
        FSchueler.clear();
        FZuordnung.reset();
        return false;
    }
    FOffen = true;
    return true;
}

TFotoImport::Datei TFotoImport::Importieren(const QString &ordner, const QString &datei)
{
    Datei e;
    const TFotoName n = FotoDateiname(datei);
    if (n.Name.isEmpty() || n.Vorname.isEmpty()) {
        e.Ergebnis = Art::OhneName;
        e.Grund = QStringLiteral("Name und Vorname fehlen im Dateinamen");
        return e;
    }
    if (n.DatumUngueltig) {
        e.Ergebnis = Art::KeinSchueler;
        e.Grund = QStringLiteral("Geburtsdatum im Dateinamen ungültig");
        return e;
    }
    // The name says who: the one lookup of every file from outside decides.
    TSchuelerIdentitaet wer;
    wer.Name = n.Name;
    wer.Vorname = n.Vorname;
    wer.Geburtsdatum = n.Geburtsdatum;
    const TSchuelerTreffer treffer = FZuordnung->Suchen(wer);
    const auto gefunden =
        std::find_if(FSchueler.cbegin(), FSchueler.cend(), [&](const Schueler &k) { return k.ID == treffer.ID; });
    if (!treffer.gefunden() || gefunden == FSchueler.cend()) {
        e.Ergebnis = treffer.art == TSchuelerTreffer::Unsicher ? Art::Mehrdeutig : Art::KeinSchueler;
        e.Grund = treffer.art == TSchuelerTreffer::Unsicher ? treffer.Grund : QStringLiteral("kein passender Schüler");
        return e;
    }
    const Schueler &s = *gefunden;
    // A locked pupil's entry stays as it is, photo included.
    if (s.Gesperrt) {
        e.Ergebnis = Art::Gesperrt;
        e.Grund = QStringLiteral("Schüler gesperrt");
        return e;
    }
    QString grund;
    const QImage bild = ZLReadPicture(QDir(ordner).filePath(datei), &grund);
    const QByteArray jpeg = bild.isNull() ? QByteArray() : FotoJpeg(bild);
    if (jpeg.isEmpty()) {
        e.Ergebnis = Art::KeinBild;
        e.Grund = grund.isEmpty() ? QStringLiteral("Das Bild kann nicht gespeichert werden.") : grund;
        return e;
    }
    try {
        // Locked or deleted on another machine since the list was read: the row tells.
        const TSchuelerStand stand = SchuelerBildSchreiben(FSchule, s.ID, jpeg);
        if (stand == TSchuelerStand::Gesperrt) {
            e.Ergebnis = Art::Gesperrt;
            e.Grund = QStringLiteral("Schüler gesperrt");
            return e;
        }
        if (stand == TSchuelerStand::Fehlt) {
            e.Ergebnis = Art::Fehler;
            e.Grund = QStringLiteral("Der Schüler ist nicht mehr in der Datenbank vorhanden.");
            return e;
        }
    } catch (const db::Error &err) {
        e.Ergebnis = Art::Fehler;
        e.Grund = err.message();
        return e;
    }
    e.Ergebnis = Art::Gespeichert;
    e.SchuelerID = s.ID;
    e.Zeile = s.Name + QStringLiteral(", ") + s.Vorname;
    if (n.Geburtsdatum.isValid())
        e.Zeile += QLatin1Char(' ') + n.Geburtsdatum.toString(QStringLiteral("dd.MM.yyyy"));
    return e;
}
