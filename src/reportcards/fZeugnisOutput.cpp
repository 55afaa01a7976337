// The report-card window's output: PDF, save as, printing with its menu, and
// the on-screen notes drawn on each page.

#include "reportcards/fZeugnis.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Pages.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QScopeGuard>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {
// The card as it leaves the window: the own header where it is put in only for
// printing, then the print rules. The window's document stays unchanged. Null
// when a grade is a slip (named in abgelehnt).
// The print rules of the card in the window, on its scale.
TDruckregeln kartenregeln(const wp::Document &doc)
{
    // Both the check before output and the printing copy take their rules here, so a grade is
    // judged on the same scale in either place. The scale from Aktuell is replaced by the window's
    // own.
    TDruckregeln r = TDruckregeln::Aktuell(&doc);
    r.Skala = TfrmZeugnis::kartenSkala();
    return r;
}

// SaveToPDF and ZeugnisDrucken both render from the document returned here, and the caller owns
// it. The order matters: copy first, then header, then rules, so that the rules also run over an
// inserted header.
std::unique_ptr<wp::Document> druckfassung(const wp::Document &doc, const QString &zeugniskopf, QStringList &abgelehnt)
{
    auto out = std::make_unique<wp::Document>();
    // Saving to the native format and loading the result into a new document makes the copy. What
    // follows changes this copy and not the document being edited.
    wp::load(*out, wp::save(doc), wp::Format::Native);
    // The header goes in when cards are kept without it and there is a header to insert. With an
    // empty header the copy stays as it was loaded.
    if (DatabaseSettings.OhneZeugniskopfSpeichern && !zeugniskopf.isEmpty())
        ZeugniskopfEinsetzen(*out, TZeugniskopfArt::Eigener, zeugniskopf);
    // The rules are read from the copy, after the header has gone in. A negative result means that
    // grades were refused, and the half-finished copy is dropped with the null return.
    if (DruckregelnAnwenden(*out, kartenregeln(*out), abgelehnt) < 0)
        return nullptr;
    return out;
}
// Grades that did not fit their cells even set small: the card went out with them
// broken over lines, and the teacher learns which cells to widen.
void zuSchmalMelden(QWidget *parent, const QString &wer, const QStringList &zuSchmal)
{
    if (zuSchmal.isEmpty())
        return;
    QStringList zeilen;
    // The entries go through MsgText one by one, before they are joined with the br markup of the
    // message.
    for (const QString &z : zuSchmal)
        zeilen << MsgText(z);
    ShowMessageDialog(parent, QStringLiteral("Note passt nicht in ihr Feld"),
                      QStringLiteral("Im Zeugnis von <b>%1</b> passen diese Noten nicht in ihr Feld und sind umbrochen "
                                     "gedruckt (Feld in der Vorlage verbreitern):<br>")
                              .arg(MsgText(wer)) +
                          zeilen.join(QStringLiteral("<br>")),
                      QStringLiteral("W"));
}
} // namespace

// Gate before a card leaves the window: true when no grade is refused, otherwise a message, the
// first refused field marked for retyping, and false. SaveToPDF does not call it and relies on the
// refusal in druckfassung instead, so its callers come through here first if the teacher is to be
// led to the field.
bool TfrmZeugnis::ausgabeNotenPruefen()
{
    // Filled alongside the refused grades. The code below takes its first entry, so there must be
    // at least one field name whenever a grade was refused.
    QStringList felder;
    const QStringList abgelehnt = DruckNotenPruefen(wpt1->wpDocument(), kartenregeln(wpt1->wpDocument()), &felder);
    if (abgelehnt.isEmpty())
        return true;
    ShowMessageDialog(this, QStringLiteral("Zeugnis nicht ausgegeben"), DruckNotenText(kartenName(), abgelehnt),
                      QStringLiteral("W"), QStringLiteral("signal"));
    // The teacher types the grade over where it stands; leaving it as it is asks no more.
    notenfeldMarkieren(felder.first(), wp::fieldText(wpt1->wpDocument(), felder.first()).value_or(QString()).trimmed());
    return false;
}

// Names the card in messages, for example "Muster, Anna (2023/24, 1. Halbjahr)" from Name,
// Vorname, Schuljahr and Halbjahr 1. Empty while no card is loaded.
QString TfrmZeugnis::kartenName() const
{
    if (!gZeugnis)
        return QString();
    return gZeugnis->Name + QStringLiteral(", ") + gZeugnis->Vorname + QStringLiteral(" (") + gZeugnis->Schuljahr +
           QStringLiteral(", ") + QString::number(gZeugnis->Halbjahr) + QStringLiteral(". Halbjahr)");
}

// Writes the printing copy, not the window's document, as a PDF. Failures go back through error
// and the result without a message, so the caller has to show them. The error pointer may be null.
bool TfrmZeugnis::SaveToPDF(const QString &fileName, bool autoLaunch, QString *error)
{
    QStringList abgelehnt;
    std::unique_ptr<wp::Document> doc = druckfassung(wpt1->wpDocument(), FZeugniskopf, abgelehnt);
    if (!doc) {
        // A refused grade ends the export before a file is written, and the refused entries,
        // joined by spaces, become the error text.
        if (error)
            *error = abgelehnt.join(QLatin1Char(' '));
        return false;
    }
    QStringList zuSchmal;
    // The renderer is built from the copy, which is declared earlier and therefore destroyed after
    // it. The callback draws the page additions, and grades too wide for their cells are collected
    // in zuSchmal.
    const std::unique_ptr<wp::PageRenderer> pages =
        ZeugnisDruckseiten(*doc, [this](const wp::PagePaintInfo &info) { Seitenanzeige(info); }, &zuSchmal);
    wp::PdfOptions o;
    o.title = QStringLiteral("Zeugnis");
    o.creator = ZLProgName();
    o.pdfA = true;
    QString fehler;
    const bool ok = wp::writePdf(*pages, fileName, o, &fehler);
    // Overwrites the caller's text on success as well, so the return value tells whether writing
    // worked, not the text.
    if (error)
        *error = fehler;
    // Cells that are too narrow do not stop the export. The teacher hears of them once the file
    // has been written.
    if (ok)
        zuSchmalMelden(this, kartenName(), zuSchmal);
    if (ok && autoLaunch)
        OpenDocument(fileName);
    return ok;
}

// The file's suffix selects the way out. PDF goes through SaveToPDF and so gets the header and
// print rules, while the other formats write the window's document as it stands.
bool TfrmZeugnis::SpeichernAls(const QString &fileName)
{
    // A file of the card leaves the program too, merged or not.
    if (!ausgabeNotenPruefen())
        return false;
    // The upper case makes "karte.pdf" and "karte.PDF" take the same branch. With several dots the
    // last part counts, so "karte.2.rtf" gives "RTF".
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    QString fehler;
    bool ok;
    if (ext == QLatin1String("PDF")) {
        // Launching is switched off here because the file is opened below, after the message that
        // it was written.
        ok = SaveToPDF(fileName, false, &fehler);
        if (ok) {
            ShowPdfWritten(this, fileName);
            OpenDocument(fileName);
        }
    } else {
        // Native is the fallback: zlsdoc, wdt and kvz have no branch of their own and end up here,
        // as does an unknown suffix.
        wp::Format format = wp::Format::Native;
        if (ext == QLatin1String("RTF"))
            format = wp::Format::Rtf;
        else if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML"))
            format = wp::Format::Html;
        else if (ext == QLatin1String("TXT"))
            format = wp::Format::Ansi;
        ok = wp::saveFile(wpt1->wpDocument(), fileName, format, &fehler);
        // "?" for characters outside the code page is said, the file is written all the same.
        if (ok && !fehler.isEmpty())
            ShowMessageDialog(this, QStringLiteral("Zeugnis speichern"), MsgText(fehler), QStringLiteral("I"));
    }
    // Both branches leave their reason in fehler, so one message serves a refused grade in the PDF
    // and a failed write alike.
    if (!ok)
        ShowMessageDialog(this, QStringLiteral("Zeugnis speichern"),
                          QStringLiteral("Die Datei konnte nicht geschrieben werden:<br>") + MsgText(fileName) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
    return ok;
}

void TfrmZeugnis::ZeugnisAlsDatei()
{
    // Said before a file is chosen.
    if (FFormularStatus == TFormularStatus::fls_Leer || !ausgabeNotenPruefen())
        return;
    // Saved or not, the teacher goes on typing where the cursor was.
    const auto zurueck = qScopeGuard([this] { wpt1->setFocus(); });
    const TZLZeugnis &z = *gZeugnis;
    // Starts in the folder of the last chosen file, or in the home folder as long as there is
    // none.
    QString ordner = FLetzterOrdner.isEmpty() ? QDir::homePath() : FLetzterOrdner;
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Zeugnis speichern unter..."),
               ordner + QLatin1Char('/') + ZeugnisDateiname(z.Schuljahr, z.Halbjahr, z.Name, z.Vorname) +
                   QStringLiteral(".pdf"),
               QStringLiteral("PDF-Datei (*.pdf);;ZLS Text Dokument (*.zlsdoc);;Wendora-Dokument (*.wdt);;"
                              "ZLS Klarventa Zeugnisformular (*.kvz);;Rich-Text-Format (*.rtf)")});
    if (datei.isEmpty())
        return;
    // A name typed without a suffix becomes a PDF: "Karte" turns into "Karte.pdf". Without this
    // SpeichernAls would find no suffix and write the native format.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".pdf");
    // Remembered after the dialog was confirmed, so a cancelled choice leaves the previous folder
    // in place.
    FLetzterOrdner = QFileInfo(datei).absolutePath();
    // SpeichernAls reports a failed write itself, so its result is not needed here.
    SpeichernAls(datei);
}

// Builds the print menu anew at each call, so that the entries are enabled according to the
// school, pupil, subject and services present at that moment.
void TfrmZeugnis::druckmenueZeigen()
{
    QMenu &m = *pmnuPrint;
    // Clearing also deletes the actions the menu owns, so entries and their connections do not
    // pile up from one opening to the next.
    m.clear();
    m.addAction(QStringLiteral("Zeugnis drucken"), this, [this] { ZeugnisDrucken(); });
    auto &svc = services();
    // Like the entries below, this one runs CheckSave first and gives up if it returns false. It
    // passes FZID to the batch print, where the entry for the whole class passes -1 and an empty
    // title.
    QAction *zw = m.addAction(QStringLiteral("Zwischenzeugnis/Zweitausfertigung drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZeugnisseStapel(this, gSchule->Schuljahr, gSchule->Halbjahr, gSchueler->Klasse,
                                        QStringLiteral("Zwischenzeugnis"), FZID);
    });
    QAction *alle = m.addAction(QStringLiteral("Alle Zeugnisse der Klasse drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZeugnisseStapel(this, gSchule->Schuljahr, gSchule->Halbjahr, gSchueler->Klasse, QString(), -1);
    });
    QAction *fach = m.addAction(QStringLiteral("Liste mit Zeugniseintr\u00E4gen f\u00FCr aktuelles Fach drucken"), this, [this] {
        if (!CheckSave())
            return;
        services().PrintZensurenlisteEinzelfach(this, gZeugnis->Schuljahr, gZeugnis->Halbjahr, gZeugnis->Klasse, FBereich);
    });
    // The card is loaded again after the lists return, so the window does not go on showing the
    // state from before.
    QAction *listen = m.addAction(QStringLiteral("Zensurenlisten drucken..."), this, [this] {
        if (!CheckSave())
            return;
        services().Zensurenlisten(this);
        LoadZeugnis(FSuchZID, true);
    });
    // Entries that cannot run stay visible but disabled. The handlers above use gSchule and
    // gSchueler without asking, so this line and the next must keep testing them.
    zw->setEnabled(bool(svc.PrintZeugnisseStapel) && gSchule && gSchueler);
    alle->setEnabled(bool(svc.PrintZeugnisseStapel) && gSchule && gSchueler);
    fach->setEnabled(bool(svc.PrintZensurenlisteEinzelfach) && !FBereich.isEmpty());
    listen->setEnabled(bool(svc.Zensurenlisten));
    // The popup returns at once and the handlers run later, which is why they fetch the services
    // themselves.
    m.popup(btPrint->mapToGlobal(QPoint(0, 0)));
}

// Checks come in the order empty form, grades, saving, so a refused grade stops the print before
// CheckSave is asked. Returns true when printing succeeded, even if the print mark could not be
// set afterwards.
bool TfrmZeugnis::ZeugnisDrucken()
{
    if (FFormularStatus == TFormularStatus::fls_Leer || !ausgabeNotenPruefen() || !CheckSave())
        return false;
    QStringList abgelehnt;
    std::unique_ptr<wp::Document> doc = druckfassung(wpt1->wpDocument(), FZeugniskopf, abgelehnt);
    if (!doc)
        return false;
    QStringList zuSchmal;
    const std::unique_ptr<wp::PageRenderer> pages =
        ZeugnisDruckseiten(*doc, [this](const wp::PagePaintInfo &info) { Seitenanzeige(info); }, &zuSchmal);
    wp::PrintOptions o;
    o.jobTitle = QStringLiteral("Zeugnis");
    const bool ok = wp::printWithDialog(this, *pages, o);
    if (ok)
        zuSchmalMelden(this, kartenName(), zuSchmal);
    // A negative FZID means there is no stored card to mark. A failing mark is reported and does
    // not turn the result to false, since the pages have already been printed.
    if (ok && FZID >= 0) {
        try {
            ZeugnisSetPrintMarkierung(FDB, FZID, true);
        } catch (const std::exception &e) {
            ShowMessageDialog(this, QStringLiteral("Druckmarkierung"), MsgText(FehlerText(e)),
                              QStringLiteral("W"));
        }
    }
    return ok;
}

// Painter callback for a page, used by the PDF and print renderers above. The page painter in the
// first line runs for all of them; the notes after the screen test must not appear on paper or in
// a file.
void TfrmZeugnis::Seitenanzeige(const wp::PagePaintInfo &info) const
{
    TSeitenmaler::Aktuell(QString(), QString()).paint(info);
    if (!info.isScreen())
        return;
    QPainter &p = *info.painter;
    // Paired with the restore at the end, so pens and fonts set here do not reach later painting.
    // A return added in between would skip that restore.
    p.save();
    const QRect r = info.pageRect;
    // Font height in centimetres, turned into pixels at the page's resolution: 0.4 cm at 96 dpi is
    // 15.1, so 15 pixels. The lower limit of 1 is there because Qt takes no pixel size of zero.
    auto schrift = [&](double cm) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(qMax(1, int(cm / 2.54 * info.yRes)));
        p.setFont(f);
    };
    // Widths use the horizontal and heights the vertical resolution, so the centimetres hold even
    // where the two differ.
    auto px = [&](double cm) { return int(cm / 2.54 * info.xRes); };
    auto py = [&](double cm) { return int(cm / 2.54 * info.yRes); };
    if (gFormularschutzAus) {
        // The user setting suppresses the yellow strip alone; the red words below are drawn either
        // way.
        if (!UserSettings.FormularschutzAUS)
            p.fillRect(QRect(r.left(), r.top(), r.width(), py(0.5)), QColor(255, 255, 0));
        schrift(0.4);
        p.setPen(Qt::red);
        p.drawText(QPoint(r.right() - px(4), r.top() + py(0.4)), QStringLiteral("Formularschutz AUS"));
    }
    // A card without a stored number shows no IDs. The box starts 1.1 cm above the page bottom and
    // is 0.6 cm high, so the text ends 0.5 cm above it.
    if (FZID >= 0) {
        schrift(0.3);
        p.setPen(Qt::gray);
        // Named as the header data name them, ending inside the page whatever their length.
        p.drawText(QRect(r.left(), r.bottom() - py(1.1), r.width() - px(0.5), py(0.6)), int(Qt::AlignRight | Qt::AlignBottom),
                   QStringLiteral("Sch\u00FCler-ID %1   Zeugnis-ID %2").arg(FSID).arg(FZID));
    }
    if (info.document) {
        const QString vorschrift = info.document->variable(QStringLiteral("Vorschrift"));
        const QString datei = info.document->variable(QStringLiteral("Filename"));
        if (!vorschrift.isEmpty() || !datei.isEmpty()) {
            schrift(0.25);
            p.setPen(QColor(0, 128, 0));
            // The file name is cut at its first dot: "Klasse4.kvz" shows as "Klasse4", and
            // "a.b.kvz" as "a".
            p.drawText(QPoint(r.left() + px(0.2), r.bottom() - py(0.5)),
                       vorschrift + QStringLiteral(" - ") + datei.section(QLatin1Char('.'), 0, 0));
        }
    }
    // Drawn after the form-protection note, so this strip of 0.8 cm covers the yellow one of 0.5
    // cm.
    if (FFormularStatus == TFormularStatus::fls_Neu) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), py(0.8)), Qt::red);
        schrift(0.4);
        p.setPen(Qt::white);
        p.drawText(QPoint(r.left() + px(0.2), r.top() + py(0.2) + py(0.4)),
                   QStringLiteral("Neues Zeugnis (noch nicht gespeichert)"));
    }
    DruckbereichZeichnen(info);
    // A format of 0 switches this note off. Otherwise the texts on work and social behaviour are
    // turned into grades, and a missing field counts as empty text.
    if (DatabaseSettings.AVSVStufenFormat > 0 && info.document) {
        const QString av = VerhaltenToNote(QStringLiteral("AV"),
                                           wp::fieldText(*info.document, QStringLiteral("Text_Arbeitsverhalten@zeugnis")).value_or(QString()),
                                           DatabaseSettings.AVSVStufenFormat);
        const QString sv = VerhaltenToNote(QStringLiteral("SV"),
                                           wp::fieldText(*info.document, QStringLiteral("Text_Sozialverhalten@zeugnis")).value_or(QString()),
                                           DatabaseSettings.AVSVStufenFormat);
        // One grade is enough for the line to appear; the other then stands empty after its label.
        if (!av.isEmpty() || !sv.isEmpty()) {
            schrift(0.4);
            p.setPen(Qt::red);
            p.drawText(QPoint(r.right() - px(2.8), r.top() + py(0.2) + py(0.4)),
                       QStringLiteral("AV: ") + av + QStringLiteral("  SV: ") + sv);
        }
    }
    p.restore();
}
