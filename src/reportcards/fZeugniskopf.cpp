/*
 * Edits two texts in a word-processor window, the report-card header and the letterhead, and keeps
 * each as one entry of the option store behind gOptions. KopfLesen and KopfSchreiben are the way
 * out of and into that store. The base dialog owns the editor, turns its document into text and
 * back and handles .wdv files, while the two derived dialogs add their buttons and defaults.
 * execute() runs Vorbereiten() before showing, and the buttons accept the dialog only after
 * Speichern() has succeeded. The header dialog also works on the shared gSchule and
 * DatabaseSettings: saving changes them, a preview changes them only while it runs. A preview
 * writes the unsaved header to the store, so reject() has to put the earlier one back.
 */
#include "reportcards/fZeugniskopf.h"

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Dialogs.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchuldatenDB.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/fZLWPTDialoge.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLTextbau.h"
#include "reportcards/fFormularAuswahl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Header and letterhead are stored under the same entry name and differ only in this category. A
// changed string would leave entries already stored under the old one unread.
const char ZeugniskopfKategorie[] = "ZEUGNISKOPF-WPT";
const char BriefkopfKategorie[] = "BRIEFKOPF-WPT";

namespace {

const QString kStandardkopf = QStringLiteral("Standardkopf");

// Empty when there is no data module. Callers test for that before looking for a file, because
// QDir with an empty path means the working directory and a file of the same name there would be
// picked up.
QString dbOrdner()
{
    return dmData ? dmData->GetDBDir() : QString();
}

// Loads the file into a temporary document and saves it again, so the result is in the same text
// form that the store holds, whatever form wp::load accepted. An empty result means the file could
// not be opened or read; DokumentSetzen turns that into an empty page.
QString dateiText(const QString &datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    wp::Document doc;
    if (!wp::load(doc, f.readAll()))
        return QString();
    return QString::fromUtf8(wp::save(doc));
}

// Takes the label from a "label|pattern" pair, since Qt reads the pattern from the brackets in the
// label: "Briefkopfdatei (*.wdv)|*.wdv" becomes "Briefkopfdatei (*.wdv)". Only the first label is
// used, and a filter without a bar passes unchanged.
QString qtFilter(const QString &filter)
{
    const QStringList t = filter.split(QLatin1Char('|'));
    return t.size() >= 2 ? t.at(0) : filter;
}

} // namespace

// The stored entry wins; the file in the database folder is consulted only when the entry is
// empty. A header found that way is merely returned, not stored, so it reaches the database only
// when a caller writes it.
QString KopfLesen(const QString &kategorie, const QString &altdatei)
{
    QString text = gOptions ? gOptions->ReadDBBLB(kategorie, kStandardkopf, QString()) : QString();
    if (text.isEmpty()) {
        const QString datei = QDir(dbOrdner()).filePath(altdatei);
        if (!dbOrdner().isEmpty() && QFileInfo::exists(datei))
            text = dateiText(datei);
    }
    return text;
}

// Returns true only when the text read back equals the text written. The error pointer may be
// null, as in reject(); otherwise it receives the message on each failing path. Only db::Error is
// caught here, other exceptions pass through to the caller.
bool KopfSchreiben(const QString &kategorie, const QString &text, QString *error)
{
    if (!gOptions) {
        if (error)
            *error = QStringLiteral("Keine Datenbank ge\u00F6ffnet.");
        return false;
    }
    try {
        gOptions->WriteDBBLB(kategorie, kStandardkopf, text);
    } catch (const db::Error &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // Read back: a store without a database drops writes silently.
    if (gOptions->ReadDBBLB(kategorie, kStandardkopf, QString()) != text) {
        if (error)
            *error = QStringLiteral("Der Zeugniskopf lie\u00DF sich nicht zur\u00FCcklesen.");
        return false;
    }
    return true;
}

// A folder that does not exist gives an empty list. The sort ignores case, so the order in the
// selection list does not depend on how the file names are capitalised.
QStringList Musterkoepfe(const QString &ordner)
{
    QStringList liste;
    if (QFileInfo(ordner).isDir())
        FindFilesRecursive(ordner, QStringLiteral("*.wdv"), liste, true);
    liste.sort(Qt::CaseInsensitive);
    return liste;
}

// --- the common part

TfrmKopfEditorBasis::TfrmKopfEditorBasis(QWidget *parent) : QDialog(parent)
{
    // The editor starts as a child of the dialog; each derived constructor then places it in its
    // own layout.
    wpt = new wp::Editor(this);
    wpt->setObjectName(QStringLiteral("wpt"));
    wpt->setFormProtection(false);
    // The header is part of the card: its automatic texts show as on the card.
    ZeugnisAnsicht(*wpt);
    ApplyWPTAnsichtOptionen(*wpt);
    // Page layout, tool bar and rulers as in the other editors.
    wpt->setRulersVisible(WPTAnsichtOptionen.ShowRulers);
    FOrdner = dbOrdner();
}

// Changes three margins and keeps the rest of the page setup. The setup is edited as a local
// value, so it has no effect until it is set back and the pages are refreshed. A document that
// loads successfully brings its own setup, which is why both Vorbereiten() methods call this again
// after loading.
void TfrmKopfEditorBasis::einrichten()
{
    wp::PageSetup seite = wpt->wpDocument().pageSetup();
    seite.marginLeft = 1134;
    seite.marginRight = 1134;
    seite.marginTop = 0;
    wpt->wpDocument().setPageSetup(seite);
    wpt->refreshPages();
    wpt->setZoomMode(wp::Editor::ZoomMode::PageWidth);
}

// Replaces the whole document. A text that loads keeps the page setup it brings along; for an
// empty or unreadable one the editor is emptied and gets the setup it had before.
void TfrmKopfEditorBasis::DokumentSetzen(const QString &text)
{
    // Taken before the load attempt, because afterwards the previous setup could no longer be
    // relied on.
    const wp::PageSetup seite = wpt->wpDocument().pageSetup();
    if (text.isEmpty() || !wpt->loadData(text.toUtf8(), wp::Format::Auto)) {
        wpt->loadData(QByteArray(), wp::Format::Native);
        wpt->wpDocument().clear();
        wpt->wpDocument().setPageSetup(seite);
        wpt->refreshPages();
    }
    // Loading does not count as an edit. A caller that replaces the text as a change to be saved
    // must set the flag after this call, as Download() and ZeugniskopfUebernehmen() do.
    wpt->setModified(false);
}

// Not a plain getter: the editor is reloaded with the copy without styles, so what it shows
// afterwards is exactly the text returned. The callers that store a header go through here, so
// that the stored text does not depend on a style table.
QString TfrmKopfEditorBasis::DokumentText()
{
    // A copy of the text carries no style table: the paragraphs keep their own formatting.
    wp::Document &doc = wpt->wpDocument();
    QTextCursor alles(doc.body());
    alles.select(QTextCursor::Document);
    std::unique_ptr<wp::Document> ohne = wp::copySelection(doc, alles);
    // The copy is made from a selection of the body, so the page setup and the document variables
    // are carried over separately; without these steps they would not be part of the stored text.
    ohne->setPageSetup(doc.pageSetup());
    for (auto it = doc.variables().cbegin(); it != doc.variables().cend(); ++it)
        ohne->setVariable(it.key(), it.value());
    const QByteArray text = wp::save(*ohne);
    wpt->loadData(text, wp::Format::Native);
    return QString::fromUtf8(text);
}

// Returns false both when the user cancels and when writing fails; only the failure shows a
// message. The folder is remembered after success only, so the next file dialog opens where a file
// was really written.
bool TfrmKopfEditorBasis::DateiSpeichern(const QString &titel, const QString &vorschlag, const QString &filter)
{
    QString datei = ui::Presenter::instance().saveFileName(
        this, {titel, QDir(FOrdner).filePath(vorschlag), qtFilter(filter)});
    if (datei.isEmpty())
        return false;
    // Only a name without any suffix is completed: "Kopf" becomes "Kopf.wdv", while "Kopf.txt" and
    // "Kopf 1.2" stay as typed. The content is written in the native format in each case.
    if (QFileInfo(datei).suffix().isEmpty())
        datei += QStringLiteral(".wdv");
    // Called for its effect on the editor, not for its result: wpDocument() now holds the version
    // without styles, and the file gets the same form as the database entry.
    DokumentText();
    QString fehler;
    if (!wp::saveFile(wpt->wpDocument(), datei, wp::Format::Native, &fehler)) {
        ShowMessageDialog(this, titel, MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    FOrdner = QFileInfo(datei).absolutePath();
    return true;
}

// Loads straight into the editor with the format detected from the data, without DokumentSetzen(),
// so the margins are those the file brings. Nothing is stored until Speichern(). False means
// cancelled or unreadable.
bool TfrmKopfEditorBasis::DateiLaden(const QString &titel, const QString &filter)
{
    const QString datei = ui::Presenter::instance().openFileName(this, {titel, FOrdner, qtFilter(filter)});
    if (datei.isEmpty())
        return false;
    QString fehler;
    if (!wpt->loadFile(datei, wp::Format::Auto, &fehler)) {
        ShowMessageDialog(this, titel, MsgText(fehler), QStringLiteral("W"));
        return false;
    }
    FOrdner = QFileInfo(datei).absolutePath();
    return true;
}

// Builds the menu both dialogs hang on their format button; the dialog owns it. With mitTabelle it
// gains the table properties and a different label for inserting a picture. The caller may append
// further entries, as the report-card header does.
QMenu *TfrmKopfEditorBasis::formatMenue(bool mitTabelle)
{
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("pmnuFormat"));
    // Marks the document as modified only when the format dialog reports a change, so opening and
    // cancelling one leaves the flag alone. The actions capture this helper by value because they
    // outlive the call.
    auto geaendert = [this](bool ok) {
        if (ok)
            wpt->setModified(true);
    };
    m->addAction(QStringLiteral("Zeichen-Format"), this, [this, geaendert] { geaendert(wp::fontDialog(this, *wpt)); });
    m->addAction(QStringLiteral("Absatz-Format"), this, [this, geaendert] { geaendert(wp::paragraphDialog(this, *wpt)); });
    if (mitTabelle)
        m->addAction(QStringLiteral("Tabelleneigenschaften"), this,
                     [this, geaendert] { geaendert(ShowTabelleneigenschaften(this, *wpt)); });
    m->addAction(QStringLiteral("Rahmen"), this, [this, geaendert] { geaendert(wp::bordersDialog(this, *wpt)); });
    m->addAction(QStringLiteral("Tabulator"), this, [this, geaendert] { geaendert(wp::tabsDialog(this, *wpt)); });
    m->addAction(QStringLiteral("Symbol einf\u00FCgen"), this, [this, geaendert] { geaendert(wp::symbolDialog(this, *wpt)); });
    QMenu *bild = m->addMenu(QStringLiteral("Bild einf\u00FCgen"));
    bild->addAction(mitTabelle ? QStringLiteral("an Cursorposition in Text")
                               : QStringLiteral("an aktueller Cursorposition"),
                    this, [this] {
                        const QString datei = ui::Presenter::instance().openFileName(
                            this, {QStringLiteral("Grafikdatei ausw\u00E4hlen"), QString(),
                                   QStringLiteral("Bilder (*.bmp *.jpg *.png)")});
                        QFile f(datei);
                        // The empty name of a cancelled selection is tested first, so no attempt
                        // is made to open it.
                        if (datei.isEmpty() || !f.open(QIODevice::ReadOnly))
                            return;
                        const QByteArray daten = f.readAll();
                        // Decoding serves only as a test that Qt can read the picture. The
                        // original bytes are inserted, not the decoded image, so a JPEG is not
                        // compressed again here.
                        if (QImage::fromData(daten).isNull())
                            return;
                        QTextCursor c = wpt->textCursor();
                        wpt->wpDocument().insertPicture(c, daten);
                        wpt->setModified(true);
                    });
    m->addAction(QStringLiteral("Seite einrichten..."), this, [this] {
        if (wp::pageSetupDialog(this, *wpt)) {
            wpt->refreshPages();
            wpt->setModified(true);
        }
    });
    return m;
}

// Asked before each write to the store, by saving as well as by the preview. The read-only check
// comes first, so the administrator check does not run when writing is ruled out anyway.
bool TfrmKopfEditorBasis::schreibenErlaubt()
{
    if (gProg && gProg->CheckReadOnly(true))
        return false;
    return !gProg || gProg->CheckPWAdmin();
}

// --- report-card header

std::function<void(QWidget *)> &TfrmZeugniskopf::DownloadFenster()
{
    static std::function<void(QWidget *)> fenster;
    return fenster;
}

TfrmZeugniskopf::TfrmZeugniskopf(QWidget *parent) : TfrmKopfEditorBasis(parent)
{
    setObjectName(QStringLiteral("frmZeugniskopf"));
    setWindowTitle(QStringLiteral("Zeugniskopf bearbeiten"));
    resize(900, 640);
    pgc = new QTabWidget(this);
    pgc->setObjectName(QStringLiteral("pgc"));

    tbsStandardkopf = new QWidget;
    tbsStandardkopf->setObjectName(QStringLiteral("tbsStandardkopf"));
    auto *form = new QFormLayout(tbsStandardkopf);
    // Creates one labelled entry. The object name is set along with it so that the entry can be
    // found by name with findChild.
    auto zeile = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(tbsStandardkopf);
        e->setObjectName(QLatin1String(name));
        form->addRow(label, e);
        return e;
    };
    eSchulname1 = zeile("eSchulname1", QStringLiteral("Schulname 1"));
    eSchulname2 = zeile("eSchulname2", QStringLiteral("Schulname 2"));
    eSchulname3 = zeile("eSchulname3", QStringLiteral("Schulname 3 *"));
    form->addRow(QString(), new QLabel(QStringLiteral("* Zeile 3 ist nicht in allen Formularen vorgesehen"), tbsStandardkopf));

    tbsEigenerKopf = new QWidget;
    tbsEigenerKopf->setObjectName(QStringLiteral("tbsEigenerKopf"));
    cbMusterkopf = new QComboBox(tbsEigenerKopf);
    cbMusterkopf->setObjectName(QStringLiteral("cbMusterkopf"));
    btDateiSpeichern = ZLButton(QStringLiteral("Speichern..."), QStringLiteral("btDateiSpeichern"), tbsEigenerKopf,
                                QStringLiteral("Zeugniskopf in Zeugniskopfdatei speichern"));
    btDateiLaden = ZLButton(QStringLiteral("Laden..."), QStringLiteral("btDateiLaden"), tbsEigenerKopf,
                            QStringLiteral("Zeugniskopf aus Zeugniskopfdatei laden"));
    btFormat = ZLButton(QStringLiteral("Format"), QStringLiteral("btFormat"), tbsEigenerKopf,
                        QStringLiteral("Zus\u00E4tzliche Formatierungsfunktionen aufrufen"));
    btDownload = ZLButton(QStringLiteral("Download"), QStringLiteral("btDownload"), tbsEigenerKopf);
    auto *leiste = new QHBoxLayout;
    leiste->addWidget(new QLabel(QStringLiteral("Muster: "), tbsEigenerKopf));
    leiste->addWidget(cbMusterkopf, 1);
    for (QPushButton *b : {btDateiSpeichern, btDateiLaden, btFormat, btDownload})
        leiste->addWidget(b);
    auto *eigen = new QVBoxLayout(tbsEigenerKopf);
    eigen->addLayout(leiste);
    // Adding the editor to this layout moves it from the dialog to the tab page, which becomes its
    // Qt parent.
    eigen->addWidget(wpt, 1);

    tbsZusatz = new QWidget;
    tbsZusatz->setObjectName(QStringLiteral("tbsZusatz"));
    eOhneZeugniskopfSpeichern = new QCheckBox(QStringLiteral(" Eigenen Zeugniskopf erst beim Druck einf\u00FCgen"), tbsZusatz);
    eOhneZeugniskopfSpeichern->setObjectName(QStringLiteral("eOhneZeugniskopfSpeichern"));
    auto *zusatz = new QVBoxLayout(tbsZusatz);
    auto *erklaerung = ZLTextLabel(
        QStringLiteral(
            "Der eigene Zeugniskopf kann beim Anlegen der Zeugnisse eingef\u00FCgt werden oder erst beim "
            "Druck. Zeugnisse ohne Kopf brauchen weniger Speicherplatz, werden aber nicht originalgetreu "
            "archiviert."),
        QString(), tbsZusatz);
    zusatz->addWidget(erklaerung);
    zusatz->addWidget(eOhneZeugniskopfSpeichern);
    zusatz->addStretch();

    pgc->addTab(tbsStandardkopf, QStringLiteral("Standardkopf"));
    pgc->addTab(tbsEigenerKopf, QStringLiteral("Eigener Kopf"));
    pgc->addTab(tbsZusatz, QStringLiteral("Zus\u00E4tzliche M\u00F6glichkeiten"));

    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    btSpeichern = ZLButton(QStringLiteral("Speichern"), QStringLiteral("btSpeichern"), this);
    btLoeschen = ZLButton(QStringLiteral("L\u00F6schen"), QStringLiteral("btLoeschen"), this,
                          QStringLiteral("Zeugniskopf l\u00F6schen"));
    btHilfe = ZLButton(QStringLiteral(" Hilfe"), QStringLiteral("btHilfe"), this);
    btVorschau = ZLButton(QStringLiteral(" Vorschau"), QStringLiteral("btVorschau"), this);
    btHinweis = ZLButton(QStringLiteral(" Hinweis"), QStringLiteral("btHinweis"), this);
    auto *hinweis = new QHBoxLayout;
    hinweis->addWidget(new QLabel(QStringLiteral("\u00C4nderungen an Zeugniskopf und Formularen m\u00FCssen immer vor dem "
                                                 "Anlegen der  Zeugnisse durchgef\u00FChrt werden."),
                                  this),
                       1);
    hinweis->addWidget(btHinweis);
    auto *unten = new QHBoxLayout;
    for (QPushButton *b : {btHilfe, btVorschau, btLoeschen})
        unten->addWidget(b);
    unten->addStretch();
    unten->addWidget(btSpeichern);
    unten->addWidget(btAbbrechen);
    auto *l = new QVBoxLayout(this);
    l->addWidget(pgc, 1);
    l->addLayout(hinweis);
    l->addLayout(unten);

    btDownload->setEnabled(bool(DownloadFenster()));
    QMenu *format = formatMenue(true);
    format->addAction(QStringLiteral("Hintergrundbild (Wasserzeichen)"), this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Bilder einf\u00FCgen"),
            QStringLiteral("Anstelle der fest in den Kopf eingef\u00FCgten und mit jedem einzelnen Zeugnis gespeicherten "
                           "Bilder, lassen sich Grafikdateien auch als Hintergrundbilder einrichten, die nur beim Druck "
                           "hinzugef\u00FCgt werden.<br><br>Mit Hintergrundbildern lassen sich auch Wasserzeichen "
                           "realisieren, die hinter das gesamte Formular gedruckt werden (z.B. Wappen)<br><br>Hintergrundbilder "
                           "werden jeweils mit dem speziellen Zeugnisformular verkn\u00FCpft. Die Einrichtung ist im "
                           "Formularbearbeitungsfenster m\u00F6glich.<br><br>(Formulare "
                           "bearbeiten>Einf\u00FCgen>Bild>Hintergrundbild\")"),
            QStringLiteral("I"));
    });
    // Takes the document as it stands, including its styles, because DokumentText() and its reload
    // are not involved here.
    format->addAction(QStringLiteral("Zeugniskopf als Textbaustein speichern..."), this, [this] {
        if (gTextbausteine)
            gTextbausteine->DLGTBNewFromText(QString(), QString::fromUtf8(wp::save(wpt->wpDocument())), QString(), 0,
                                             false, nullptr);
    });
    btFormat->setMenu(format);

    connect(pgc, &QTabWidget::currentChanged, this, [this] { SeiteGewechselt(); });
    // activated is emitted only for a choice by the user. Filling the list and setting index 0
    // from code therefore never loads a template over the header being edited.
    connect(cbMusterkopf, qOverload<int>(&QComboBox::activated), this, [this](int i) { MusterLaden(i); });
    connect(btLoeschen, &QPushButton::clicked, this, [this] { Loeschen(); });
    // The window stays open when saving was refused or failed, so the edited header is not lost.
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (Speichern())
            accept();
    });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btVorschau, &QPushButton::clicked, this, [this] { Vorschau(); });
    connect(btDownload, &QPushButton::clicked, this, [this] { Download(); });
    // The file may have been saved into the template folder, so the list is built again to show
    // it.
    connect(btDateiSpeichern, &QPushButton::clicked, this, [this] {
        if (DateiSpeichern(QStringLiteral("Zeugniskopfdatei speichern unter"), QStringLiteral("Zeugniskopf-1.wdv"),
                           QStringLiteral("Zeugniskopfdatei (*.wdv)|*.wdv")))
            musterFuellen();
    });
    connect(btDateiLaden, &QPushButton::clicked, this, [this] {
        DateiLaden(QStringLiteral("Zeugniskopfdatei \u00F6ffnen"), QStringLiteral("Zeugniskopfdatei (*.wdv)|*.wdv"));
    });
    connect(btHilfe, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Zeugniskopf"),
            QStringLiteral(
                "Beim <b>Standardkopf</b> tr\u00E4gt das Programm den Schulnamen in die Datenfelder mit den folgenden "
                "Feldnamen ein, soweit diese im ausgew\u00E4hlten Formular vorhanden "
                "sind.<br><br>schulname1@schule<br>schulname2@schule<br>schulname3@schule<br><br>Beim <b>Eigenen "
                "Zeugniskopf</b> wird der selbst gestaltete Zeugniskopf als Kopfzeile in das ausgew\u00E4hlte Formular "
                "eingef\u00FCgt.<br><br>Wenn die Option \"Kopf erst beim Druck einf\u00FCgen\" angekreuzt ist, wird der "
                "eigene Zeugniskopf erst bei Druck in das Formular eingef\u00FCgt. Die einzelnen Zeugnisse werden ohne "
                "Kopf gespeichert, was bei gro\u00DFen Grafiken Speicherplatz sparen und das Programm beschleunigen "
                "kann. Die Zeugisse werden in diesem Fall jedoch nicht originalgetreu archiviert. (Normalerweise "
                "sollten die Zeugnisse komplett mit Kopf gespeichert werden)"),
            QStringLiteral("I"));
    });
    connect(btHinweis, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Zeugniskopf \u00E4ndern"),
            QStringLiteral(
                "Der Zeugniskopf wird immer beim Anlegen der Zeugnisse \u00FCber \"Zeugnisse>Neu\" in das "
                "ausgew\u00E4hlte Formular eingef\u00FCgt und bleibt danach genau in dieser Form "
                "erhalten.<BR><BR><B>\u00C4nderungen an Zeugniskopf und Zeugnisformularen m\u00FCssen deshalb vorher "
                "durchgef\u00FChrt werden.</B><BR><BR>Wenn Sie den Kopf in bereits angelegten Zeugnissen "
                "nachtr\u00E4glich austauschen m\u00F6chten, k\u00F6nnen Sie dazu die Funktion "
                "\"Zeugnisse>\u00C4ndern>Zeugnisse klassenweise \u00E4ndern>Formular \u00E4ndern\" aufrufen und dort "
                "die M\u00F6glichkeit \"Zeugniskopf \u00E4ndern\" ausf\u00FChren."),
            QStringLiteral("I"));
    });
}

// Entry 0 is the prompt, which MusterLaden() ignores; with two templates found, these sit at
// indexes 1 and 2. Refilling returns the selection to the prompt and leaves the document
// untouched.
void TfrmZeugniskopf::musterFuellen()
{
    cbMusterkopf->clear();
    cbMusterkopf->addItem(QStringLiteral("<Zeugniskopf ausw\u00E4hlen>"));
    if (gProg)
        cbMusterkopf->addItems(Musterkoepfe(gProg->ProgDir() + QStringLiteral("Zeugniskopf")));
    cbMusterkopf->setCurrentIndex(0);
}

// Must run before the dialog is shown. Page margins are set twice on purpose: the first call gives
// DokumentSetzen() a setup to keep when there is nothing to load, the second one overrides the
// margins of a header that was loaded.
void TfrmZeugniskopf::Vorbereiten()
{
    if (gSchule) {
        eSchulname1->setText(gSchule->schulname1);
        eSchulname2->setText(gSchule->schulname2);
        eSchulname3->setText(gSchule->schulname3);
    }
    {
        // The signal is blocked while the start page is chosen, so SeiteGewechselt() does not run
        // and the visibility of the delete button is set explicitly below.
        const QSignalBlocker block(pgc);
        pgc->setCurrentWidget(DatabaseSettings.EigenerZeugniskopf ? tbsEigenerKopf : tbsStandardkopf);
    }
    btLoeschen->setVisible(pgc->currentWidget() == tbsEigenerKopf);
    eOhneZeugniskopfSpeichern->setChecked(DatabaseSettings.OhneZeugniskopfSpeichern);
    musterFuellen();
    einrichten();
    // Remembers the database entry alone, not the file KopfLesen() may fall back on. reject()
    // needs exactly what was stored before, or a cancelled preview would turn the file's header
    // into a stored one.
    FGespeichert = gOptions ? gOptions->ReadDBBLB(QLatin1String(ZeugniskopfKategorie), kStandardkopf, QString()) : QString();
    DokumentSetzen(KopfLesen(QLatin1String(ZeugniskopfKategorie), QStringLiteral("Zeugniskopf.wdv")));
    einrichten();
    // A new header starts with the first school name instead of a blank page. The flag is reset
    // afterwards, so this default does not count as an edit.
    if (wpt->wpDocument().isEmpty())
        Loeschen();
    wpt->setModified(false);
    FOrdner = dbOrdner();
}

bool TfrmZeugniskopf::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

void TfrmZeugniskopf::SeiteGewechselt()
{
    btLoeschen->setVisible(pgc->currentWidget() == tbsEigenerKopf);
}

// The list text is used as a path below the template folder, so the entries have to keep the form
// Musterkoepfe() returned. A file that has disappeared since the list was filled leaves the
// document as it is.
void TfrmZeugniskopf::MusterLaden(int index)
{
    if (index <= 0 || !gProg)
        return;
    const QString datei = QDir(gProg->ProgDir() + QStringLiteral("Zeugniskopf")).filePath(cbMusterkopf->itemText(index));
    if (!QFileInfo::exists(datei))
        return;
    DokumentSetzen(dateiText(datei));
    wpt->setFocus();
}

// Resets only the editor; the stored header stays until Speichern(). The name goes in last,
// because DokumentSetzen() would remove it.
void TfrmZeugniskopf::Loeschen()
{
    DokumentSetzen(QString());
    einrichten();
    wpt->insertText(gSchule ? gSchule->schulname1 : QString());
}

// The header is written first, and if that fails the school names and settings remain untouched.
// It is stored whichever page is open; the page only decides whether the school's own header is
// used.
bool TfrmZeugniskopf::Speichern()
{
    if (!schreibenErlaubt())
        return false;
    QString fehler;
    FKopf = DokumentText();
    if (!KopfSchreiben(QLatin1String(ZeugniskopfKategorie), FKopf, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Zeugniskopf konnte nicht gespeichert werden"), MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    if (gSchule) {
        gSchule->schulname1 = eSchulname1->text();
        gSchule->schulname2 = eSchulname2->text();
        gSchule->schulname3 = eSchulname3->text();
        SaveSchuldaten();
    }
    DatabaseSettings.EigenerZeugniskopf = pgc->currentWidget() == tbsEigenerKopf;
    DatabaseSettings.OhneZeugniskopfSpeichern = eOhneZeugniskopfSpeichern->isChecked();
    // The saved header becomes the state to return to, and an earlier preview no longer needs
    // undoing. Without these two lines a later reject() would overwrite the new header with the
    // old one.
    FGespeichert = FKopf;
    FVorschauGeschrieben = false;
    wpt->setModified(false);
    return true;
}

// Escape and the window's close button end up here too, so they undo a preview just like the
// cancel button. Example: A is stored, a preview writes B, cancelling writes A again.
void TfrmZeugniskopf::reject()
{
    // Nothing of this window stays stored: a header written for the preview goes back.
    if (FVorschauGeschrieben)
        KopfSchreiben(QLatin1String(ZeugniskopfKategorie), FGespeichert);
    FVorschauGeschrieben = false;
    QDialog::reject();
}

// Shows the unsaved state by putting it where it would be after saving, then takes back the names
// and the page choice. The header itself stays in the store until Speichern() confirms it or
// reject() replaces it, so several previews in a row need no cleaning up in between.
void TfrmZeugniskopf::Vorschau()
{
    if (!schreibenErlaubt())
        return;
    QString fehler;
    if (!KopfSchreiben(QLatin1String(ZeugniskopfKategorie), DokumentText(), &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Zeugniskopf konnte nicht gespeichert werden"), MsgText(fehler),
                          QStringLiteral("W"));
        return;
    }
    // Set only after a successful write; from here on reject() has something to undo. FGespeichert
    // is deliberately not updated, as it must keep the header from before the first preview.
    FVorschauGeschrieben = true;
    // The names and the page choice only for this preview.
    TZLSchule gemerkt = gSchule ? *gSchule : TZLSchule();
    const bool eigen = DatabaseSettings.EigenerZeugniskopf;
    if (gSchule) {
        gSchule->schulname1 = eSchulname1->text();
        gSchule->schulname2 = eSchulname2->text();
        gSchule->schulname3 = eSchulname3->text();
    }
    DatabaseSettings.EigenerZeugniskopf = pgc->currentWidget() == tbsEigenerKopf;
    TfrmFormularAuswahl chooser(this);
    chooser.Directory = gProg ? gProg->TemplateDir() : QString();
    chooser.FileExtension = QStringLiteral("KVZ");
    chooser.ExecutePreview(QStringLiteral("Zeugnis ") + (gSchule ? gSchule->bundesland : QString()));
    DatabaseSettings.EigenerZeugniskopf = eigen;
    if (gSchule)
        *gSchule = gemerkt;
}

// When the installed window returns, the header is taken from Zeugniskopf.wdv in the database
// folder, the same file KopfLesen() falls back on. It goes only into the editor and is marked as
// modified, since the stored entry still has to be written by Speichern().
void TfrmZeugniskopf::Download()
{
    if (!DownloadFenster() || !gProg || !gProg->CheckPWAdmin())
        return;
    DownloadFenster()(this);
    const QString datei = QDir(dbOrdner()).filePath(QStringLiteral("Zeugniskopf.wdv"));
    if (!dbOrdner().isEmpty() && QFileInfo::exists(datei)) {
        DokumentSetzen(dateiText(datei));
        wpt->setModified(true);
    }
}

// --- letterhead

TfrmWPTextBriefkopf::TfrmWPTextBriefkopf(QWidget *parent) : TfrmKopfEditorBasis(parent)
{
    setObjectName(QStringLiteral("frmWPTextBriefkopf"));
    setWindowTitle(QStringLiteral("Briefkopf bearbeiten"));
    resize(900, 560);
    btDateiSpeichern = ZLButton(QStringLiteral("Speichern..."), QStringLiteral("btDateiSpeichern"), this,
                                QStringLiteral("Briefkopf in Briefkopfdatei speichern"));
    btDateiLaden = ZLButton(QStringLiteral("Laden..."), QStringLiteral("btDateiLaden"), this,
                            QStringLiteral("Gespeicherte Briefkopfdatei laden"));
    btFormat = ZLButton(QStringLiteral("Format"), QStringLiteral("btFormat"), this);
    // The letterhead gets the menu without the table properties.
    btFormat->setMenu(formatMenue(false));
    btZeugniskopf = ZLButton(QStringLiteral("Zeugniskopf \u00FCbernehmen"), QStringLiteral("btZeugniskopf"), this);
    btLoeschen = ZLButton(QStringLiteral("L\u00F6schen"), QStringLiteral("btLoeschen"), this, QStringLiteral("Textfeld l\u00F6schen"));
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    btSpeichern = ZLButton(QStringLiteral(" Speichern"), QStringLiteral("btSpeichern"), this);
    auto *oben = new QHBoxLayout;
    for (QPushButton *b : {btDateiSpeichern, btDateiLaden, btFormat, btZeugniskopf, btLoeschen})
        oben->addWidget(b);
    oben->addStretch();
    auto *unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(btSpeichern);
    unten->addWidget(btAbbrechen);
    auto *l = new QVBoxLayout(this);
    l->addLayout(oben);
    l->addWidget(wpt, 1);
    l->addLayout(unten);

    connect(btZeugniskopf, &QPushButton::clicked, this, [this] { ZeugniskopfUebernehmen(); });
    connect(btLoeschen, &QPushButton::clicked, this, [this] { Loeschen(); });
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSpeichern, &QPushButton::clicked, this, [this] {
        if (Speichern())
            accept();
    });
    connect(btDateiSpeichern, &QPushButton::clicked, this, [this] {
        DateiSpeichern(QStringLiteral("Briefkopfdatei speichern unter"), QStringLiteral("Briefkopf.wdv"),
                       QStringLiteral("Briefkopfdatei (*.wdv)|*.wdv"));
    });
    connect(btDateiLaden, &QPushButton::clicked, this, [this] {
        DateiLaden(QStringLiteral("Briefkopfdatei \u00F6ffnen"), QStringLiteral("Briefkopfdatei (*.wdv)|*.wdv"));
    });
}

// Same order as for the report-card header, with margins set before and after loading. There is no
// default text here: without a stored letterhead or file the page stays empty.
void TfrmWPTextBriefkopf::Vorbereiten()
{
    setWindowTitle(QStringLiteral("Briefkopf [") + (gProg ? gProg->FAFileName : QString()) + QLatin1Char(']'));
    einrichten();
    DokumentSetzen(KopfLesen(QLatin1String(BriefkopfKategorie), QStringLiteral("Briefkopf.wdv")));
    einrichten();
    wpt->setModified(false);
}

bool TfrmWPTextBriefkopf::execute()
{
    Vorbereiten();
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Writes the letterhead only and touches neither school names nor settings. On refusal or failure
// it returns false, and the button handler then keeps the window open.
bool TfrmWPTextBriefkopf::Speichern()
{
    if (!schreibenErlaubt())
        return false;
    QString fehler;
    FKopf = DokumentText();
    if (!KopfSchreiben(QLatin1String(BriefkopfKategorie), FKopf, &fehler)) {
        ShowMessageDialog(this, QStringLiteral("Briefkopf konnte nicht gespeichert werden."), MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    wpt->setModified(false);
    return true;
}

// Looks at the database entry only, so a header that exists merely as a file in the database
// folder counts as not present. The letterhead receives a copy; later changes to the report-card
// header do not reach it.
bool TfrmWPTextBriefkopf::ZeugniskopfUebernehmen()
{
    const QString kopf = gOptions ? gOptions->ReadDBBLB(QLatin1String(ZeugniskopfKategorie), kStandardkopf, QString()) : QString();
    if (kopf.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Briefkopf"), QStringLiteral("Es ist kein eigener Zeugniskopf vorhanden."),
                          QStringLiteral("I"));
        return false;
    }
    DokumentSetzen(kopf);
    // DokumentSetzen() has just cleared the flag, but the letterhead now differs from the stored
    // one.
    wpt->setModified(true);
    return true;
}

// Replaces the text with a placeholder word in the editor; the stored letterhead is kept until
// Speichern(). The flag is set last because DokumentSetzen() resets it.
void TfrmWPTextBriefkopf::Loeschen()
{
    DokumentSetzen(QString());
    einrichten();
    wpt->insertText(QStringLiteral("Briefkopf"));
    wpt->setModified(true);
    wpt->setFocus();
}
