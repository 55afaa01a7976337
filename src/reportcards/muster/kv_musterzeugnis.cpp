// Builds the sample report-card templates from their readable descriptions
// (*.txt beside this file) at build time.
//
//   kv_musterzeugnis <output folder> <description> ...
//
// A description is read line by line:
//   ziel: <path below the output folder>.kvz   where the template goes
//   var: NAME=Wert                               a document variable
//   rand: <left> <right> <top> <bottom>          page margins in cm (else those of a report card)
//   kopf: <text>                                 a paragraph of the first-page header
//   kopftabelle: <column widths in cm>           the "|" lines that follow form a table of that header
//                                                (without grid lines)
//   fuss: <text>                                 a paragraph of the footer
//   = <text>                                     a centred title paragraph (bold, large)
//   > <text>                                     a centred paragraph
//   tabelle: <name> <column widths in cm>        the "|" lines that follow form a table
//                                                ("ohne-rahmen" among the widths: no grid lines)
//   | a | b |                                    a table row ("//" starts a new paragraph in a cell,
//                                                a cell opened with ">" is centred, ">>" set right)
//   # ...                                        a comment
//   anything else                                a paragraph (an empty line: an empty paragraph;
//                                                a line wholly in **bold** is a heading kept
//                                                with the paragraph after it)
// Inside text: {Feld@zeugnis} or {Feld@zeugnis:Text} a merge field, [A_DE] a remark
// bookmark, [ ] a check box, **fett** bold text, [[bild.bmp 2.0]] a picture (a file
// beside the description) that many cm wide.

#include "platform/wp/Builder.h"
#include "platform/wp/Document.h"
#include "platform/wp/Formats.h"
#include "platform/wp/Tables.h"
#include "platform/wp/Units.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTextTable>

#include <cstdio>

namespace {

QTextCharFormat normal()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Normal);
    f.setFontFamilies({QStringLiteral("Liberation Sans")});
    f.setFontPointSize(11);
    return f;
}

// The folder of the description being read: pictures are found there.
QString gOrdner;

bool bild(wp::Builder &b, const QString &datei, double breiteCm)
{
    QFile f(QDir(gOrdner).filePath(datei));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: not readable\n", qPrintable(f.fileName()));
        return false;
    }
    b.picture(f.readAll(), breiteCm / 2.54 * 72.0);
    return true;
}

bool gFehler = false;

void inline_(wp::Builder &b, const QString &text, const QTextCharFormat &format = normal())
{
    static const QRegularExpression token(QStringLiteral(
        R"(\{([^}:]+)(?::([^}]*))?\}|\[\[([^\]\s]+)\s+([0-9.]+)\]\]|\[(A_[^\]]+)\]|\[ \]|\*\*([^*]+)\*\*)"));
    qsizetype pos = 0;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > pos)
            b.text(text.mid(pos, m.capturedStart() - pos), format);
        b.cursor().setCharFormat(format);
        if (!m.captured(1).isEmpty()) {
            b.field(m.captured(1).trimmed(), m.captured(2));
        } else if (!m.captured(3).isEmpty()) {
            if (!bild(b, m.captured(3), m.captured(4).toDouble()))
                gFehler = true;
        } else if (!m.captured(5).isEmpty()) {
            b.bookmark(m.captured(5));
        } else if (!m.captured(6).isEmpty()) {
            QTextCharFormat fett = format;
            fett.setFontWeight(QFont::Bold);
            inline_(b, m.captured(6), fett);
        } else {
            b.object({QStringLiteral("ANKREUZFELD"), QStringLiteral("_ZLSAKF"), QStringLiteral("false")});
        }
        pos = m.capturedEnd();
    }
    if (pos < text.size())
        b.text(text.mid(pos), format);
}

constexpr double Textbreite = 17.0; // cm: A4 less the margins below

struct Tabelle {
    QString name;
    bool rahmen = true;
    bool imKopf = false;
    QList<double> breiten;
    QList<QStringList> zeilen;
};

void tabelleSchreiben(wp::Builder &b, const Tabelle &t)
{
    if (t.zeilen.isEmpty())
        return;
    int spalten = 0;
    for (const QStringList &z : t.zeilen)
        spalten = qMax(spalten, int(z.size()));
    b.table(int(t.zeilen.size()), spalten, t.name);
    QTextTable *table = b.currentTable();
    QTextTableFormat format = table->format();
    format.setBorder(t.rahmen ? 0.5 : 0);
    format.setBorderStyle(t.rahmen ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    // Widths as shares of the text area, so screen and paper agree.
    QList<QTextLength> breiten;
    for (int c = 0; c < spalten; ++c)
        breiten << (c < t.breiten.size() ? QTextLength(QTextLength::PercentageLength, 100.0 * t.breiten.at(c) / Textbreite)
                                         : QTextLength(QTextLength::VariableLength, 0));
    format.setColumnWidthConstraints(breiten);
    table->setFormat(format);
    for (int r = 0; r < t.zeilen.size(); ++r)
        for (int c = 0; c < t.zeilen.at(r).size(); ++c) {
            b.cell(r, c);
            // "//" parts a cell's paragraphs; a cell opened with ">" is centred, with ">>" set right.
            QString zelle = t.zeilen.at(r).at(c).trimmed();
            QTextBlockFormat absatz;
            if (zelle.startsWith(QLatin1String(">>"))) {
                absatz.setAlignment(Qt::AlignRight);
                zelle = zelle.mid(2).trimmed();
            } else if (zelle.startsWith(QLatin1Char('>'))) {
                absatz.setAlignment(Qt::AlignHCenter);
                zelle = zelle.mid(1).trimmed();
            }
            const QStringList absaetze = zelle.split(QStringLiteral("//"));
            for (int i = 0; i < absaetze.size(); ++i) {
                if (i > 0)
                    b.paragraph(absatz);
                else
                    b.cursor().setBlockFormat(absatz);
                inline_(b, absaetze.at(i).trimmed());
            }
        }
    b.endTable();
}

bool bauen(const QString &beschreibung, const QString &ausgabe)
{
    QFile f(beschreibung);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "%s: not readable\n", qPrintable(beschreibung));
        return false;
    }
    gOrdner = QFileInfo(beschreibung).absolutePath();
    gFehler = false;
    wp::Document doc;
    wp::PageSetup page;
    page.marginTop = wp::units::cmToTwips(3.6);
    page.headerDistance = wp::units::cmToTwips(1.2);
    page.marginBottom = wp::units::cmToTwips(2.2);
    page.footerDistance = wp::units::cmToTwips(1.0);
    page.marginLeft = wp::units::cmToTwips(2.2);
    page.marginRight = wp::units::cmToTwips(1.8);
    doc.setPageSetup(page);
    wp::Builder body(doc);
    std::unique_ptr<wp::Builder> kopf, fuss;
    bool ersterAbsatz = true;
    // A table is followed by a small blank line, its distance to what comes next; an
    // empty line of the description there adds nothing.
    bool nachTabelle = false;
    QString ziel;
    Tabelle tabelle;
    bool inTabelle = false;
    auto absatz = [&](const QTextBlockFormat &format = QTextBlockFormat()) {
        nachTabelle = false;
        if (!ersterAbsatz)
            body.paragraph(format);
        else
            body.cursor().setBlockFormat(format);
        ersterAbsatz = false;
    };
    auto tabelleEnde = [&] {
        if (tabelle.imKopf) {
            if (!kopf)
                kopf = std::make_unique<wp::Builder>(doc, wp::Part::FirstHeader);
            else
                kopf->paragraph();
            tabelleSchreiben(*kopf, tabelle);
            return;
        }
        absatz();
        tabelleSchreiben(body, tabelle);
        // An empty paragraph after a table takes no room on the page: a blank keeps the distance.
        QTextCharFormat abstand = normal();
        abstand.setFontPointSize(6);
        body.text(QStringLiteral("\u00A0"), abstand);
        ersterAbsatz = false;
        nachTabelle = true;
    };
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString zeile = in.readLine();
        if (inTabelle && !zeile.startsWith(QLatin1Char('|'))) {
            tabelleEnde();
            inTabelle = false;
        }
        if (zeile.startsWith(QLatin1Char('#')) || (nachTabelle && zeile.trimmed().isEmpty()))
            continue;
        if (zeile.startsWith(QLatin1String("ziel:"))) {
            ziel = zeile.mid(5).trimmed();
        } else if (zeile.startsWith(QLatin1String("rand:"))) {
            const QStringList r = zeile.mid(5).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            wp::PageSetup rand = doc.pageSetup();
            rand.marginLeft = wp::units::cmToTwips(r.value(0).toDouble());
            rand.marginRight = wp::units::cmToTwips(r.value(1).toDouble());
            rand.marginTop = wp::units::cmToTwips(r.value(2).toDouble());
            rand.marginBottom = wp::units::cmToTwips(r.value(3).toDouble());
            doc.setPageSetup(rand);
        } else if (zeile.startsWith(QLatin1String("var:"))) {
            const QString v = zeile.mid(4).trimmed();
            doc.setVariable(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        } else if (zeile.startsWith(QLatin1String("kopf:")) || zeile.startsWith(QLatin1String("fuss:"))) {
            const bool istKopf = zeile.startsWith(QLatin1String("kopf:"));
            std::unique_ptr<wp::Builder> &b = istKopf ? kopf : fuss;
            QTextBlockFormat mitte;
            mitte.setAlignment(Qt::AlignHCenter);
            if (!b) {
                b = std::make_unique<wp::Builder>(doc, istKopf ? wp::Part::FirstHeader : wp::Part::Footer);
                b->cursor().setBlockFormat(mitte);
            } else {
                b->paragraph(mitte);
            }
            // The footer's small print (the grade scale) stays on one line.
            QTextCharFormat klein = normal();
            if (!istKopf)
                klein.setFontPointSize(9);
            inline_(*b, zeile.mid(5).trimmed(), klein);
        } else if (zeile.startsWith(QLatin1String("kopftabelle:"))) {
            tabelle = Tabelle();
            tabelle.imKopf = true;
            tabelle.rahmen = false;
            for (const QString &b : zeile.mid(12).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                tabelle.breiten << b.toDouble();
            inTabelle = true;
        } else if (zeile.startsWith(QLatin1String("tabelle:"))) {
            const QStringList teile = zeile.mid(8).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            tabelle = Tabelle();
            tabelle.name = teile.value(0) == QLatin1String("-") ? QString() : teile.value(0);
            for (int i = 1; i < teile.size(); ++i) {
                if (teile.at(i) == QLatin1String("ohne-rahmen"))
                    tabelle.rahmen = false;
                else
                    tabelle.breiten << teile.at(i).toDouble();
            }
            inTabelle = true;
        } else if (zeile.startsWith(QLatin1Char('|'))) {
            QStringList zellen = zeile.split(QLatin1Char('|'));
            zellen.removeFirst();
            if (!zellen.isEmpty() && zellen.last().trimmed().isEmpty())
                zellen.removeLast();
            if (!inTabelle) {
                tabelle = Tabelle();
                inTabelle = true;
            }
            tabelle.zeilen << zellen;
        } else if (zeile.startsWith(QLatin1Char('='))) {
            QTextBlockFormat mitte;
            mitte.setAlignment(Qt::AlignHCenter);
            mitte.setTopMargin(6);
            mitte.setBottomMargin(6);
            absatz(mitte);
            QTextCharFormat titel = normal();
            titel.setFontWeight(QFont::Bold);
            titel.setFontPointSize(16);
            inline_(body, zeile.mid(1).trimmed(), titel);
        } else if (zeile.startsWith(QLatin1Char('>'))) {
            QTextBlockFormat mitte;
            mitte.setAlignment(Qt::AlignHCenter);
            absatz(mitte);
            inline_(body, zeile.mid(1).trimmed());
        } else {
            // A line wholly in bold heads what follows: it goes to the next page with
            // its text rather than end a page alone.
            const QString t = zeile.trimmed();
            QTextBlockFormat format;
            if (t.size() > 4 && t.startsWith(QLatin1String("**")) && t.endsWith(QLatin1String("**")) &&
                !t.mid(2, t.size() - 4).contains(QLatin1String("**")))
                format.setProperty(wp::KeepWithNextProperty, true);
            absatz(format);
            inline_(body, zeile);
        }
    }
    if (inTabelle)
        tabelleEnde();
    if (gFehler)
        return false;
    if (ziel.isEmpty()) {
        std::fprintf(stderr, "%s: no \"ziel:\" line\n", qPrintable(beschreibung));
        return false;
    }
    const QString pfad = QDir(ausgabe).filePath(ziel);
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QString fehler;
    if (!wp::saveFile(doc, pfad, wp::Format::Native, &fehler)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(pfad), qPrintable(fehler));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kv_musterzeugnis <output folder> <description> ...\n");
        return 2;
    }
    bool ok = true;
    for (int i = 2; i < args.size(); ++i)
        ok = bauen(args.at(i), args.at(1)) && ok;
    return ok ? 0 : 1;
}
