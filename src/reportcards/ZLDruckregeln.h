#pragma once
// What a report card looks like when it leaves the editor: the print rules that
// rewrite the "zeugnis" fields while a stored document is merged (grades in
// words, cancellation marks in empty fields, the text-end mark, averages in
// words), and the page painter that draws background pictures, page frames and
// the overprint onto every page. Preview, printing and PDF share both.

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/ZLDruckeinstellungen.h"
#include "records/ZLNotenskala.h"
#include "platform/wp/Objects.h"
#include "platform/wp/Pages.h"

#include "platform/wp/Fwd.h"

// The school's print settings, and what the user and the card add to them.
struct TDruckregeln : TDruckeinstellungen {
    bool Absatz = false;  // paragraphs allowed in text fields: the end mark goes into the field
    QString ZeugnisArt;   // the card's "ZGA" variable ("AB": leaving certificate)
    // The grade abbreviations ("NKZ") as read with the settings: code in small
    // letters to its label. Without them they are looked up in the open school.
    std::optional<QHash<QString, QString>> Notenkuerzel;
    // The card's scale (SkalaDerKarte), set by whoever knows the card: on a points
    // card no grade prints in words.
    TSkala Skala = TSkala::Noten;

    // The program's current settings; the kind of report card from the document.
    static TDruckregeln Aktuell(const wp::Document *doc = nullptr);
    // These rules with the kind of report card of the document; reads no setting,
    // so a card may be merged away from the main thread.
    TDruckregeln Fuer(const wp::Document &doc) const;
};

// The printed text of one merge field with its stored text; nullopt keeps it.
// endeImAbsatz turns true when the text-end mark belongs at the end of the
// field's paragraph instead (text fields while paragraphs are not allowed).
std::optional<QString> DruckregelText(const QString &feldname, const QString &text, const TDruckregeln &regeln,
                                      bool *endeImAbsatz = nullptr);

// The legend of the grade levels ("Notenstufen@zeugnis") for a card of that scale
// with the legend's present text; nullopt keeps it.
std::optional<QString> NotenstufenText(TSkala skala, const QString &text);
// Sets the card's legend as paper shows it, so that the window shows the same; true
// when it changed.
bool NotenstufenSetzen(wp::Document &doc, TSkala skala);

// Merges the document with the print rules; returns the fields changed. Every
// road out of a card passes here (print, PDF, preview): a card with a slip among
// its grades (TNotenskala, with the school's codes of the rules) is not merged
// and must not leave; -1, and abgelehnt gets one message per slip, naming grade
// and subject.
int DruckregelnAnwenden(wp::Document &doc, const TDruckregeln &regeln, QStringList &abgelehnt);

// The slips among the grades of a card's document, one message each (grade and
// subject); empty when the card may leave. felder receives the fields' names.
QStringList DruckNotenPruefen(const wp::Document &doc, const TDruckregeln &regeln, QStringList *felder = nullptr);
// The message of a card that does not leave: who (name, half-year) and its slips.
QString DruckNotenText(const QString &wer, const QStringList &abgelehnt);

// Every view of a report card or template draws through one of these two: the
// window's editor, its print and PDF, the preview, the print window and the
// template editor. Both give the automatic texts of a card (check boxes, dates,
// page numbers) and the view's own page hook (none: no pictures or frames).
void ZeugnisAnsicht(wp::Editor &editor, wp::PageHook hook = {});
std::unique_ptr<wp::PageRenderer> ZeugnisSeiten(const wp::Document &doc, wp::PageHook hook = {});
// The same for a card that is only printed: laid out on the document itself, which
// pagination edits, instead of on a copy. A grade the layout would break over lines
// in its cell (a school's own template with a narrow grade cell) is set smaller,
// step by step down to NotenSchriftMinimum, until it stands on one line; one that
// does not fit even then keeps its size, and zuSchmal gets a German line naming
// its cell.
std::unique_ptr<wp::PageRenderer> ZeugnisDruckseiten(wp::Document &doc, wp::PageHook hook = {},
                                                     QStringList *zuSchmal = nullptr);
// The smallest size a grade is set at to fit its cell, in points: still read at a glance.
inline constexpr double NotenSchriftMinimum = 6.0;

// --- page painter
// The school's background picture at its place, and the user's page frame.
struct TSeitenmaler : THintergrundbildLage, TSeitenrahmen {
    // School background picture (file).
    QString Hintergrundbild;
    // Where the document's own background picture ("HG") is looked for: the folder
    // of the file last loaded, then the template picture folder.
    QString Dokumentordner;
    QString Bilderordner;
    // Overprint: "Zeugniskopie", "Zwischenzeugnis", "Zweitausfertigung", any other
    // text is written upright along the left edge; empty: none.
    QString Aufdruck;

    // The program's current settings and folders.
    static TSeitenmaler Aktuell(const QString &aufdruck = QString(), const QString &dokumentordner = QString());

    // Paints background pictures, frames and the overprint onto one page.
    void paint(const wp::PagePaintInfo &info) const;
};

// The file of a document's "HG" picture: the base name only, looked up without
// regard to letter case first in the document's folder, then in the picture
// folder; empty when it is in neither.
QString ZeugnisBildDatei(const QString &hgWert, const QString &dokumentordner, const QString &bilderordner);
// A picture file in a format the painter draws (BMP, PNG, JPEG); a null image otherwise.
QImage ZeugnisBildLaden(const QString &datei);
// The overprint pictures "BMP_Zeugniskopie", "BMP_Zwischenzeugnis", "BMP_Zweitausfertigung".
QImage AufdruckBild(const QString &aufdruck);

// --- printer helpers
struct TPrinterMargins {
    double Left = 0, Right = 0, Top = 0, Bottom = 0; // cm
};
QString GetCurrentPrinterName();
TPrinterMargins GetPrinterMargins();
// On screen: where the printer cannot reach the footer, a dotted outline of the
// area it does print and the printer's name in the page's corner.
void DruckbereichZeichnen(const wp::PagePaintInfo &info);
