#pragma once
// Pupil photos from a folder of picture files named after the pupils
// ("Nachname_Vorname_ddmmjjjj.jpg" or "Nachname_Vorname.jpg"): the name is read,
// the one pupil it fits is found, and the picture is stored in Bild as a small
// JPEG (200 pixels high, quality 60, no embedded camera data).

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/Fwd.h"

#include <memory>

class TSchuelerZuordnung;

// What a file's name says: the surname up to the first "_" (or blank or
// comma), the first name from there to the date, and the birth date from the
// eight digits "ddmmyyyy" at the end ("Meier_Anna Lena_01022015").
struct TFotoName {
    QString Name;
    QString Vorname;
    QDate Geburtsdatum;
    bool DatumUngueltig = false; // eight digits at the end that name no day
};
TFotoName FotoDateiname(const QString &datei);

// The picture files of a folder (".jpg", ".jpeg", ".bmp", ".tif", ".png", any
// case, hidden ones too), sorted by name so that every run takes them alike.
QStringList FotoDateien(const QString &ordner);

// The picture as stored: 200 pixels high, width in proportion, on white, as
// JPEG of quality 60 without text or camera markers. Empty for a null image.
QByteArray FotoJpeg(const QImage &bild);

class TFotoImport {
public:
    enum class Art { Gespeichert, OhneName, KeinSchueler, Mehrdeutig, Gesperrt, KeinBild, Fehler };
    struct Datei {
        Art Ergebnis = Art::Fehler;
        int SchuelerID = -1;
        QString Zeile; // "Name, Vorname[ dd.MM.yyyy]" of the pupil stored
        QString Grund; // why the file was not stored
    };

    TFotoImport(db::Connection &schule, const QString &tabelle);
    ~TFotoImport();
    // Reads the pupils of the table; false when it cannot be opened.
    bool Oeffnen();
    bool IsOpen() const { return FOffen; }

    // Matches one file of the folder and stores its picture, in one transaction.
    Datei Importieren(const QString &ordner, const QString &datei);

private:
    struct Schueler {
        int ID;
        QString Name;
        QString Vorname;
        QDate Geburtsdatum;
        QString Schluessel; // the folded name
        bool Gesperrt;
    };
    db::Connection &FSchule;
    QString FTabelle;
    bool FOffen = false;
    QList<Schueler> FSchueler;
    std::unique_ptr<TSchuelerZuordnung> FZuordnung; // who a file's name means
};
