/*
 * Lets the user choose school year, half-year and class, and saves the grades of the matching
 * report cards to a data file. The lists are copied into FExport by SelectZeugnisse, which also
 * counts the cards; the reading and writing is done by FExport itself. Vorbereiten must fill the
 * lists before the window is of use. btSaveClick selects anew, settles the path and hands it to
 * schreiben, which picks the export method by file extension. Two flags join the parts: FFuellen
 * silences the lists while they are filled, and FAbbrechen carries a click on the close button
 * into the running export.
 */
#include "exchange/fExportZeugnisdaten.h"

#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLKennwortChange.h"
#include "exchange/ZLZeugnisdatenExport.h"
#include "platform/db/Connection.h"
#include "platform/formats/Dbf.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <iterator>

namespace {

// One row for each export format. The position in kFormate is also the position in cbExportformat,
// so the two must stay in step. eintrag and filter are separate because the list says more than
// the dialog needs, as in "nur Noten".
struct Format {
    const char *eintrag;
    const char *endung;
    const char *filter;
};
// The list "Exportformat" in its order, with the save dialog's filter of each.
const Format kFormate[] = {
    {"dBase-Datei (*.dbf)", "dbf", "dBase-Datei (*.dbf)"},
    {"XML-Datei (*.xml)", "xml", "XML-Datei (*.xml)"},
    {"Excel-Datei nur Noten (*.xlsx)", "xlsx", "Excel-Datei (*.xlsx)"},
    {"TXT-Datei nur Noten (*.txt)", "txt", "Text-Datei (*.txt)"},
    {"CSV-Datei nur Noten (*.csv)", "csv", "CSV-Datei (*.csv)"},
    {"ZLS Notenbuchdatei (*.zlsnb)", "zlsnb", "ZLS Notenbuchdatei (*.zlsnb)"},
};

// Returns HTML that begins inside a bold passage: the caller has to end its own text with an
// opened b tag, which is closed here after the file name. For /home/x/noten.csv the name part is
// "noten.csv" and the folder part "/home/x".
QString ordnerText(const QString &datei)
{
    const QFileInfo info(datei);
    return MsgText(info.fileName()) + QStringLiteral("</b><br><br>im Ordner<b><br><br><b>") +
           MsgText(QDir::toNativeSeparators(info.absolutePath())) + QStringLiteral("</b>");
}

} // namespace

// Builds the widgets only. cbSchuljahr and cbKlasse stay empty until Vorbereiten reads the
// database; the export object works on the same connection, which has to outlive this window.
TfrmExportZeugnisdaten::TfrmExportZeugnisdaten(db::Connection &c, QWidget *parent)
    : QDialog(parent), FDB(c), FExport(std::make_unique<TZeugnisdatenExport>(c))
{
    setObjectName(QStringLiteral("frmExportZeugnisdaten"));
    setWindowTitle(QStringLiteral("Datenexport"));
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Datenexport - Zeugnisdaten"), QStringLiteral("lbTitel"), 1.3, this));
    haupt->addWidget(ZLTextLabel(QStringLiteral("Hier können Sie Zensuren und Textbeurteilungen aus den gespeicherten "
                                          "Zeugnissen auslesen und als Einzeldaten in eine Datendatei speichern, die "
                                          "sich zur Verarbeitung in anderen Programmen verwenden lässt."),
                           QStringLiteral("lbInfo"), this));
    auto *g = new QGridLayout;
    g->addWidget(ZLTextLabel(QStringLiteral("Exportformat"), QStringLiteral("lbExportformat"), this), 0, 0, 1, 2);
    cbExportformat = new QComboBox(this);
    cbExportformat->setObjectName(QStringLiteral("cbExportformat"));
    for (const Format &f : kFormate)
        cbExportformat->addItem(QString::fromUtf8(f.eintrag));
    // Preselects the last row of kFormate, at present the grade-book file (6 entries, index 5). A
    // format appended to the table would become the new default.
    cbExportformat->setCurrentIndex(cbExportformat->count() - 1);
    g->addWidget(cbExportformat, 1, 0, 1, 2);
    g->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisse auswählen"), QStringLiteral("lbAuswahl"), 1.0, this), 2, 0, 1,
                 2);
    g->addWidget(ZLTextLabel(QStringLiteral("Schuljahr / Halbjahr"), QStringLiteral("lbSchuljahr"), this), 3, 0);
    g->addWidget(ZLTextLabel(QStringLiteral("Klasse"), QStringLiteral("lbKlasse"), this), 3, 1);
    auto *periode = new QHBoxLayout;
    cbSchuljahr = new QComboBox(this);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    cbHalbjahr = new QComboBox(this);
    cbHalbjahr->setObjectName(QStringLiteral("cbHalbjahr"));
    // The order matters: the index is used directly as the half-year number, with 0 for both.
    cbHalbjahr->addItems({QStringLiteral("<alle>"), QStringLiteral("1. Halbjahr"), QStringLiteral("2. Halbjahr")});
    periode->addWidget(cbSchuljahr);
    periode->addWidget(cbHalbjahr);
    g->addLayout(periode, 4, 0);
    cbKlasse = new QComboBox(this);
    cbKlasse->setObjectName(QStringLiteral("cbKlasse"));
    cbKlasse->setMaxVisibleItems(20);
    g->addWidget(cbKlasse, 4, 1);
    lbAnzahl = ZLTextLabel(QString(), QStringLiteral("lbAnzahl"), this);
    g->addWidget(lbAnzahl, 5, 0, 1, 2);
    haupt->addLayout(g);
    pbExport = ZLHiddenProgress(haupt, QStringLiteral("pbExport"), this);
    haupt->addStretch(1);
    btSave = ZLButton(QStringLiteral("Exportieren"), QStringLiteral("btSave"), this,
                      QStringLiteral("Datei mit Zeugnisdaten erzeugen und speichern"));
    btClose = ZLButton(QStringLiteral(" Schließen"), QStringLiteral("btClose"), this, QStringLiteral("Fenster schließen"));
    ZLButtonRow(haupt, {btSave, btClose});

    // Connected after the widgets exist, because SelectZeugnisse writes to lbAnzahl and btSave;
    // filling cbHalbjahr above has already changed its index once. cbExportformat is left out,
    // since the format does not affect the count.
    for (QComboBox *box : {cbSchuljahr, cbHalbjahr, cbKlasse})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!FFuellen)
                SelectZeugnisse();
        });
    connect(btSave, &QPushButton::clicked, this, &TfrmExportZeugnisdaten::btSaveClick);
    // The visible progress bar is the sign that an export is running. The click gets through
    // during a run because the progress callback in schreiben processes events.
    connect(btClose, &QPushButton::clicked, this, [this] {
        // While writing the button cancels the run.
        if (pbExport->isVisible())
            FAbbrechen = true;
        else
            reject();
    });
    resize(560, 360);
}

// Defined here, where TZeugnisdatenExport is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
TfrmExportZeugnisdaten::~TfrmExportZeugnisdaten() = default;

// FFuellen stays set while the lists are rebuilt, because clear, addItems and setCurrentIndex can
// each emit currentIndexChanged and would start a count on half-filled lists. One count at the end
// replaces them. The method can be called again, as each database list is cleared first.
void TfrmExportZeugnisdaten::Vorbereiten(const QString &aKlasse)
{
    setWindowTitle(ZLProgName());
    FFuellen = true;
    QStringList jahre{QStringLiteral("<alle>")};
    try {
        db::Rows q =
            FDB.query(QStringLiteral("SELECT Schuljahr FROM Zeugnisse GROUP BY Schuljahr ORDER BY Schuljahr"));
        // A missing or empty year is skipped, so it makes no blank entry in the list.
        while (q.next())
            if (!q.value(0).toString().isEmpty())
                jahre << q.value(0).toString();
    } catch (const db::Error &e) {
        // The list is still filled after an error: it holds "<alle>" and the years read up to
        // then.
        VerbindungVerlorenMelden(this, e, QStringLiteral("Die Schuljahre werden nicht angezeigt."));
    }
    cbSchuljahr->clear();
    cbSchuljahr->addItems(jahre);
    // Index 0 is "<alle>", so a real year is found at 1 or higher. With the list "<alle>",
    // "2022/23", "2023/24" and the school year "2023/24" this gives 2; an unknown year (-1) or no
    // school record falls back to 0.
    const int jahr = gSchule ? int(jahre.indexOf(gSchule->Schuljahr)) : -1;
    cbSchuljahr->setCurrentIndex(jahr > 0 ? jahr : 0);
    cbHalbjahr->setCurrentIndex(gSchule && (gSchule->Halbjahr == 1 || gSchule->Halbjahr == 2) ? gSchule->Halbjahr : 0);
    cbKlasse->clear();
    // Three fixed entries come before the classes: "<alle>", "<M>" and an empty one. The first
    // class is therefore at index 3.
    cbKlasse->addItems(QStringList{QStringLiteral("<alle>"), QStringLiteral("<M>"), QString()} +
                       SchuelerSpaltenWerte(QStringLiteral("Klasse")));
    // A class missing from the list gives -1 from findText, which leaves the box without a choice.
    // SelectZeugnisse turns that into "<keine>" and does not fall back to "<alle>".
    if (!aKlasse.isEmpty() && aKlasse != QLatin1String("*"))
        cbKlasse->setCurrentIndex(cbKlasse->findText(aKlasse));
    else
        cbKlasse->setCurrentIndex(0);
    FFuellen = false;
    SelectZeugnisse();
}

bool TfrmExportZeugnisdaten::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Copies the three lists into the export object and lets it select. The result is never negative,
// so callers need to test for 0 only; label and save button are brought up to date on the way.
int TfrmExportZeugnisdaten::SelectZeugnisse()
{
    TZeugnisdatenExport &e = *FExport;
    // "<alle>" at index 0 is passed on as an empty string, not as its text.
    e.ASchuljahr = cbSchuljahr->currentIndex() > 0 ? cbSchuljahr->currentText() : QString();
    e.AHalbjahr = qMax(0, cbHalbjahr->currentIndex());
    // Without a choice currentText is empty, just like the empty entry that the list really
    // offers. "<keine>" keeps the two cases apart.
    e.AKlasse = cbKlasse->currentIndex() >= 0 ? cbKlasse->currentText() : QStringLiteral("<keine>");
    int n = e.SelectZeugnisse();
    // A negative number reports a database error. After the message it counts as 0, which also
    // disables the save button.
    if (n < 0) {
        ShowPlainMessage(QStringLiteral("Datenbankfehler"));
        n = 0;
    }
    lbAnzahl->setText(QString::number(n) + QStringLiteral(" Zeugnisse"));
    btSave->setEnabled(n > 0);
    return n;
}

void TfrmExportZeugnisdaten::erfolg(const QString &content)
{
    ShowMessageDialog(this, QStringLiteral("Datenexport ausgeführt"), content, QStringLiteral("I"),
                      QStringLiteral("signal"));
}

bool TfrmExportZeugnisdaten::btSaveClick()
{
    // Selects again right before writing, so that the export works on the present records and not
    // on those of the last change in a list.
    if (SelectZeugnisse() == 0)
        return false;
    // Without a choice the index is -1 and becomes 0; the upper limit keeps it inside the table.
    const int gewaehlt = qBound(0, cbExportformat->currentIndex(), int(std::size(kFormate)) - 1);
    const QString endung = QString::fromLatin1(kFormate[gewaehlt].endung);
    // The chosen format's filter comes first, so that the dialog starts with it.
    QStringList filter{QString::fromUtf8(kFormate[gewaehlt].filter)};
    // Adds the remaining filters in table order without repeating the chosen one. With CSV chosen
    // the order is csv, dbf, xml, xlsx, txt, zlsnb.
    for (const Format &f : kFormate)
        if (QString::fromUtf8(f.filter) != filter.first())
            filter << QString::fromUtf8(f.filter);
    QString datei = ui::Presenter::instance().saveFileName(
        this, {QStringLiteral("Zeugnisdaten speichern unter"),
               QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                   .filePath(FExport->Dateivorschlag(endung)),
               filter.join(QStringLiteral(";;"))});
    if (datei.isEmpty())
        return false;
    // The extension of the returned name decides the format, not the list: "noten.CSV" is written
    // as csv even if XML is chosen. "noten" gets the extension of the list, "noten.xls" becomes
    // "noten.xlsx", and "noten.abc" goes on to schreiben, which refuses it.
    QString art = QFileInfo(datei).suffix().toLower();
    if (art.isEmpty()) {
        datei += QLatin1Char('.') + endung;
        art = endung;
    } else if (art == QLatin1String("xls")) {
        // Spreadsheets are written in the current format only.
        datei += QLatin1Char('x');
        art = QStringLiteral("xlsx");
    }
    return schreiben(datei, art);
}

// Writes the cards last selected to datei; art is its extension in lower case. Refusal and
// password come before the window is switched to the running state, so leaving early there needs
// no clean-up.
bool TfrmExportZeugnisdaten::schreiben(const QString &datei, const QString &art)
{
    TZeugnisdatenExport &e = *FExport;
    // Must match the branches further down. The last branch there takes whatever is left as a
    // grade book, so an extension added here needs a branch of its own.
    static const QStringList bekannt = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("dbf"),
                                        QStringLiteral("xml"), QStringLiteral("xlsx"), QStringLiteral("zlsnb")};
    if (!bekannt.contains(art)) {
        ShowMessageDialog(this, QStringLiteral("Datenexport nicht möglich"),
                          QStringLiteral("Das Dateiformat \"") + MsgText(art) +
                              QStringLiteral("\" wird nicht unterstützt.<br><br>Bitte wählen Sie eine der Endungen "
                                             ".dbf, .xml, .xlsx, .txt, .csv oder .zlsnb."),
                          QStringLiteral("W"));
        return false;
    }
    QString kennwort;
    if (art == QLatin1String("zlsnb")) {
        // Typed twice and masked: a typo would leave the receivers a file they cannot open.
        TfrmZLKennwortChange fenster(this);
        kennwort = fenster.execute(QStringLiteral("Dateikennwort festlegen"), QFileInfo(datei).fileName(), ZLProgName());
        if (kennwort.isEmpty()) {
            ShowMessageDialog(this, QStringLiteral("Dateikennwort fehlt"),
                              QStringLiteral("ZLS Notenbuchdateien werden verschlüsselt gespeichert und durch ein "
                                             "Kennwort geschützt..<BR><BR>Bitte wiederholen Sie den Vorgang und geben "
                                             "dabei ein eigenes \"Dateikennwort\" ein."),
                              QStringLiteral("I"));
            return false;
        }
    }

    bool ok = false;
    QString fehler;
    TNotenbuchErgebnis nb;
    {
        // Cleared for each run; a cancel left over from the run before would stop this one at its
        // first progress call.
        FAbbrechen = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The progress callback processes events, so an enabled button could start a second export
        // inside the first.
        btSave->setEnabled(false);
        btClose->setText(QStringLiteral(" Abbrechen"));
        pbExport->setRange(0, int(e.Zeugnisse().size()));
        pbExport->setValue(0);
        pbExport->setVisible(true);
        // The export reports the number of finished cards here. Processing events redraws the bar
        // and delivers a click on "Abbrechen"; returning false then asks the export to stop. The
        // second number is not needed, as the range is already set.
        e.Fortschritt = [this](int fertig, int) {
            pbExport->setValue(fertig);
            QCoreApplication::processEvents();
            return !FAbbrechen;
        };
        // Runs at the end of this block, also when an export throws. The window is thus back in
        // its normal state before one of the messages below opens, and hiding the bar gives
        // btClose its closing role again.
        const auto zurueck = qScopeGuard([this, &e] {
            e.Fortschritt = nullptr;
            pbExport->setVisible(false);
            btClose->setText(QStringLiteral(" Schließen"));
            btSave->setEnabled(true);
            QApplication::restoreOverrideCursor();
        });
        // Text and CSV share one method, which is given the path but not art.
        if (art == QLatin1String("txt") || art == QLatin1String("csv"))
            ok = e.ExportText(datei, &fehler);
        else if (art == QLatin1String("dbf"))
            ok = e.ExportDBF(datei, &fehler);
        else if (art == QLatin1String("xml"))
            ok = e.ExportXML(datei, &fehler);
        else if (art == QLatin1String("xlsx"))
            ok = e.ExportXLS(datei, &fehler);
        else {
            nb = e.WriteGradeBookFile(datei, kennwort);
            ok = nb.Ok;
        }
    }
    // Tested before ok, so that a cancelled run is not reported as an error if the export returns
    // false for it.
    if (FAbbrechen) {
        ShowMessageDialog(this, QStringLiteral("Datenexport abgebrochen"),
                          QStringLiteral("Es wurde keine Datei gespeichert."), QStringLiteral("I"));
        return false;
    }
    // The cause comes from two places: fehler for the formats that fill it, nb for the grade book.
    // The dBase message is plain text with line feeds, the others are HTML and pass the cause
    // through MsgText.
    if (!ok) {
        if (art == QLatin1String("dbf"))
            ShowPlainMessage(QStringLiteral("Fehler: DBF-Datei konnte nicht angelegt werden.") +
                             (fehler.isEmpty() ? QString() : QStringLiteral("\n\n") + fehler));
        else if (art == QLatin1String("zlsnb"))
            ShowMessageDialog(this, QStringLiteral("Fehler beim Datenexport"),
                              MsgText(nb.Anweisung) + QStringLiteral("<br><br>") + MsgText(nb.Text) +
                                  QStringLiteral("<br><br>Die Datei konnte nicht richtig gespeichert werden"),
                              QStringLiteral("W"), QStringLiteral("signal"));
        else
            ShowMessageDialog(this, QStringLiteral("Fehler beim Datenexport"),
                              QStringLiteral("Die Datei konnte nicht gespeichert werden:<br><br>") + MsgText(fehler),
                              QStringLiteral("W"));
        return false;
    }
    // The texts that go on with ordnerText end in an opened b tag. The dBase message names two
    // files, the table and its memo file.
    if (art == QLatin1String("txt") || art == QLatin1String("csv"))
        erfolg(QStringLiteral("Eine ") + art.toUpper() +
               QStringLiteral("-Datei mit den Zensuren der ausgewählten Fächer wurde gespeichert.<br><br><b>") +
               ordnerText(datei));
    else if (art == QLatin1String("dbf"))
        erfolg(QStringLiteral("Eine dBase-Datei mit den Zensuren der ausgewählten Fächer wurde gespeichert.<br><br><b>\"") +
               MsgText(QFileInfo(datei).fileName()) + QStringLiteral("\" und<BR>\"") +
               MsgText(QFileInfo(formats::dbfMemoPath(datei)).fileName()) + QStringLiteral("\"</b><br><br>im Ordner<b><br><br><b>") +
               MsgText(QDir::toNativeSeparators(QFileInfo(datei).absolutePath())) + QStringLiteral("</b>"));
    else if (art == QLatin1String("xlsx"))
        erfolg(QStringLiteral("Eine Excel-Datei mit den Zensuren der ausgewählten Fächer wurde gespeichert.<br><br><b>") +
               ordnerText(datei));
    else if (art == QLatin1String("xml"))
        erfolg(QStringLiteral("Eine XML-Datei mit allen Zeugnisdaten der ausgewählten Klasse wurde gespeichert.<br><br>"
                              "Über die Funktion \"Zeugnisdaten importieren\" können Sie hieraus die Daten einzelner "
                              "Fächer in die Zeugnisse auf anderen Rechnern einlesen.<br><br>") +
               MsgText(datei));
    else
        erfolg(QStringLiteral("Eine Notenbuchdatei mit allen Zeugnisdaten der ausgewählten Klasse wurde "
                              "gespeichert.<br><br>") +
               MsgText(datei));
    // What the file does not hold, each with the pupils it concerns.
    const auto nachtrag = [this](const QString &titel, const QString &text, const QStringList &namen) {
        // An empty list shows nothing, so an export without losses ends with the success message
        // alone.
        if (!namen.isEmpty())
            ShowMessageDialog(this, titel, text + MsgText(namen.join(QStringLiteral(", "))), QStringLiteral("W"));
    };
    nachtrag(QStringLiteral("Zeugnisse nicht lesbar"),
             QStringLiteral("Aus folgenden Zeugnissen konnten keine Daten gelesen werden:<br><br>"), e.Unlesbar);
    nachtrag(QStringLiteral("Textbeurteilungen nicht exportiert"),
             QStringLiteral("Eine Textdatei hat keine Spalte für Textbeurteilungen. Die Textbeurteilungen dieser "
                            "Schüler stehen nicht in der Datei:<br><br>"),
             e.OhneText);
    nachtrag(QStringLiteral("Zeichen ersetzt"),
             QStringLiteral("Einige Buchstaben dieser Schüler gibt es im Zeichensatz der Datei nicht; sie wurden "
                            "durch \"?\" ersetzt:<br><br>"),
             e.Ersetzt);
    // Still true after the warnings above: they concern single pupils, while the file itself has
    // been written.
    return true;
}
