/*
 * Lets the user pick a template file from a folder tree: one dialog offers document templates with
 * a preview, the other list templates. Both fill a tree model lazily: BuildTree reads the top
 * level and gives each folder a placeholder child, and ExpandNode replaces the folder's children
 * with what is on disk when it is opened. Nodes carry a path relative to the dialog's root, from
 * which Auswahl derives FileName and the state of the OK and delete commands. Callers read
 * FileName after the dialog closes; cancelling empties it. The tree set-up and the deletion are
 * shared, and reach back into the dialog through function objects.
 */
#include "reportcards/fVorlagenAuswahl.h"

#include "core/Data.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZLFormularAuswahlDB.h"
#include "reportcards/fZeugniskopf.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

using namespace vorlagenbaum;

namespace {

// Maps the symbol numbers passed to knoten to theme icons. Placeholders use 3 and 4, which take
// the default icon like any number not listed.
QIcon symbol(int index)
{
    switch (index) {
    case 0: return ui::themeIcon(QStringLiteral("folder"));
    case 2: return ui::themeIcon(QStringLiteral("x-office-document"));
    case 5: return ui::themeIcon(QStringLiteral("x-office-spreadsheet"));
    case 6: return ui::themeIcon(QStringLiteral("x-office-document-template"));
    case 7: return ui::themeIcon(QStringLiteral("text-x-generic-template"));
    default: return ui::themeIcon(QStringLiteral("dialog-information"));
    }
}

// Builds a tree node whose meaning lies in its data roles: the kind decides what may be done with
// it and the path is relative to the dialog's root. The text is a shortened caption and must not
// be used to find the file. The caller has to append the node, which hands it over to the model.
QStandardItem *knoten(int sym, const QString &text, Art art, const QString &pfad)
{
    auto *item = new QStandardItem(symbol(sym), text);
    // Items are editable by default, and a double click, which confirms the dialog, would open a
    // text editor in the tree instead.
    item->setEditable(false);
    item->setData(art, ArtRole);
    item->setData(pfad, PfadRole);
    item->setData(sym, SymbolRole);
    return item;
}

// Keeps stored paths relative without a leading slash: an empty rel and "a.fr3" give "a.fr3",
// while "Listen" and "a.fr3" give "Listen/a.fr3".
QString verbinden(const QString &rel, const QString &name)
{
    return rel.isEmpty() ? name : rel + QLatin1Char('/') + name;
}

// A folder that does not exist gives an empty list, not an error.
QStringList ordnerIn(const QString &pfad)
{
    return QDir(pfad).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Name filters ignore letter case unless QDir is told otherwise, so the extension "fr3" also finds
// "LISTE.FR3". Hidden and system files are listed too.
QStringList dateienIn(const QString &pfad, const QString &endung)
{
    return QDir(pfad).entryList({QStringLiteral("*.") + endung}, QDir::Files | QDir::Hidden | QDir::System,
                                QDir::Name | QDir::IgnoreCase);
}

QPushButton *knopf(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Deleting needs answer 1, the first button; any other answer counts as no.
bool loeschenFragen(QWidget *owner, const QString &datei)
{
    // "Abbrechen" is the default: Enter deletes nothing.
    return ShowQuestionDialog(owner, QStringLiteral("Ausgew\u00E4hltes Formular l\u00F6schen?"),
                              QStringLiteral("M\u00F6chten Sie das Formular <B>") + MsgText(QFileInfo(datei).fileName()) +
                                  QStringLiteral("</B> wirklich aus der Formularsammlung l\u00F6schen?"),
                              QStringLiteral("Formular l\u00F6schen"), QStringLiteral("Abbrechen"), QString(), 2) == 1;
}

// Tries the trash first and deletes for good if that fails, for instance where there is no trash.
// The user sees a message only if both attempts fail.
bool inPapierkorb(QWidget *owner, const QString &datei)
{
    QFile f(datei);
    if (f.moveToTrash() || f.remove())
        return true;
    ShowMessageDialog(owner, QStringLiteral("Formular l\u00F6schen"),
                      QStringLiteral("Das Formular konnte nicht gel\u00F6scht werden.<br><br>") + MsgText(f.errorString()),
                      QStringLiteral("W"));
    return false;
}

// The tree, its pop-up with "Formular löschen" and the signals both choosers share.
QTreeView *baumEinrichten(QDialog *d, QStandardItemModel *model, QPushButton *ok, QAction *&loeschen,
                          const std::function<void()> &loeschenFn, const std::function<void(QStandardItem *)> &oeffnen,
                          const std::function<void()> &auswahl)
{
    // The OK button must exist before this is called, because the double-click handler keeps a
    // copy of its pointer. The delete action goes back through the reference parameter, so the
    // dialog's member is set before a selection can use it.
    auto *tv = new QTreeView(d);
    tv->setObjectName(QStringLiteral("tvFormu"));
    // Setting a model gives the view a new selection model. It therefore has to come before the
    // currentChanged connection below, which would otherwise be tied to the old one.
    tv->setModel(model);
    tv->header()->hide();
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *pm = new QMenu(d);
    loeschen = pm->addAction(QStringLiteral("Formular l\u00F6schen"), d, loeschenFn);
    loeschen->setObjectName(QStringLiteral("pmnuDelete"));
    pm->addAction(QStringLiteral("Formularordner \u00F6ffnen..."), d, [] { ZLOpenTemplateFolder(); })
        ->setObjectName(QStringLiteral("pmnuFormularordner"));
    pm->addSeparator();
    // The templates kept in the school database, beside those in the folders.
    QAction *sammlung = pm->addAction(QStringLiteral("Formularsammlung bearbeiten..."), d, [d] {
        TfrmZLFormularAuswahlDB browser(d);
        browser.execute(QString(), 0, false);
    });
    sammlung->setObjectName(QStringLiteral("pmnuFormularsammlung"));
    // Checked each time the menu opens, since the collection or the connection may have come or
    // gone since the dialog was built.
    QObject::connect(pm, &QMenu::aboutToShow, d, [sammlung] {
        sammlung->setEnabled(gFormularsammlung && dmData && dmData->Connection());
    });
    // The view reports the position in viewport coordinates, so the viewport, not the tree itself,
    // does the mapping to the screen.
    QObject::connect(tv, &QWidget::customContextMenuRequested, d,
                     [tv, pm](const QPoint &p) { pm->exec(tv->viewport()->mapToGlobal(p)); });
    // Also fires when code calls expand on a closed folder, which is how Vorbereiten gets the
    // content of the folder it opens.
    QObject::connect(tv, &QTreeView::expanded, d, [model, oeffnen](const QModelIndex &i) { oeffnen(model->itemFromIndex(i)); });
    QObject::connect(tv->selectionModel(), &QItemSelectionModel::currentChanged, d, auswahl);
    // A double click on a folder only opens or closes it, because OK is disabled while a folder is
    // current.
    QObject::connect(tv, &QTreeView::doubleClicked, d, [d, ok] {
        if (ok->isEnabled())
            d->accept();
    });
    return tv;
}

// Deletes the chosen template after the administrator gate and the question, then
// reads its folder again. False when nothing was deleted.
bool vorlageLoeschen(QWidget *owner, QTreeView *tv, QStandardItemModel *model, const QString &datei,
                     const std::function<void(QStandardItem *)> &oeffnen, const std::function<void()> &aufbauen)
{
    QStandardItem *node = model->itemFromIndex(tv->currentIndex());
    if (!node || node->data(ArtRole).toInt() != Vorlage || !QFileInfo(datei).isFile())
        return false;
    // The order matters: password, then question, then deletion, each step running only if the one
    // before succeeded. If the file cannot be removed, the tree stays as it is.
    if (!gProg || !gProg->CheckPWAdmin() || !loeschenFragen(owner, datei) || !inPapierkorb(owner, datei))
        return false;
    // The parent is fetched before the refresh because oeffnen removes and destroys its children,
    // node among them. Moving the selection also changes the dialog's FileName, to which datei
    // refers, so neither may be used from here on.
    if (QStandardItem *eltern = node->parent()) {
        oeffnen(eltern);
        tv->expand(eltern->index());
        tv->setCurrentIndex(eltern->index());
    } else {
        // A top-level template has no parent item, so there is no single folder to read again and
        // the whole tree is rebuilt.
        aufbauen();
    }
    return true;
}

} // namespace

// One shared set of hooks, created on first use and returned by reference so that other code can
// fill it in. An empty FormulareInstallieren means there is nothing to install with.
TVorlagenAuswahlDienste &VorlagenAuswahlDienste()
{
    static TVorlagenAuswahlDienste dienste;
    return dienste;
}

// --- document templates

TfrmWPTextFormularsammlung::TfrmWPTextFormularsammlung(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWPTextFormularsammlung"));
    setWindowTitle(QStringLiteral(" Formularauswahl"));
    resize(960, 620);
    FModel = new QStandardItemModel(this);
    // Created before the tree because baumEinrichten needs the button.
    btOK = knopf(QStringLiteral("OK"), "btOK", this);
    tvFormu = baumEinrichten(this, FModel, btOK, pmnuDelete, [this] { DeleteFormular(); },
                             [this](QStandardItem *n) { ExpandNode(n); }, [this] { Auswahl(); });
    wptPreview = new wp::Editor(this);
    wptPreview->setObjectName(QStringLiteral("wptPreview"));
    wptPreview->setReadOnly(true);
    wptPreview->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    lbVorschau = new QLabel(this);
    cbFormularkopf = new QCheckBox(QStringLiteral(" Eigenen Briefkopf einf\u00FCgen"), this);
    cbFormularkopf->setObjectName(QStringLiteral("cbFormularkopf"));
    btCancel = knopf(QStringLiteral("Abbrechen"), "btCancel", this);
    btLeer = knopf(QStringLiteral("&Leeres Blatt"), "btLeer", this);
    btBriefkopf = knopf(QStringLiteral("Briefkopf bearbeiten"), "btBriefkopf", this);
    btInstallieren = knopf(QStringLiteral(" Neue Formulare installieren..."), "btInstallieren", this);
    // Read at construction, so the hook has to be set before the dialog is created for the button
    // to be usable.
    btInstallieren->setEnabled(bool(VorlagenAuswahlDienste().FormulareInstallieren));
    auto *links = new QVBoxLayout;
    links->addWidget(tvFormu, 1);
    links->addWidget(cbFormularkopf);
    auto *rechts = new QVBoxLayout;
    rechts->addWidget(lbVorschau);
    rechts->addWidget(wptPreview, 1);
    auto *oben = new QHBoxLayout;
    oben->addLayout(links, 2);
    oben->addLayout(rechts, 3);
    auto *unten = new QHBoxLayout;
    unten->addWidget(btBriefkopf);
    unten->addWidget(btLeer);
    unten->addWidget(btInstallieren);
    unten->addStretch();
    unten->addWidget(btOK);
    unten->addWidget(btCancel);
    auto *l = new QVBoxLayout(this);
    l->addLayout(oben, 1);
    l->addLayout(unten);

    // Switching the letterhead on or off reloads the template, because the head is inserted into
    // the loaded document and is not taken out again by itself.
    connect(cbFormularkopf, &QCheckBox::toggled, this, [this] { vorschau(); });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btLeer, &QPushButton::clicked, this, [this] {
        // "Neu" is a marker for a blank sheet, not a path; callers have to test for it before
        // opening FileName.
        FileName = QStringLiteral("Neu");
        accept();
    });
    connect(btInstallieren, &QPushButton::clicked, this, [this] { FormulareInstallieren(); });
    connect(btBriefkopf, &QPushButton::clicked, this, [this] {
        if (!gProg || !gProg->CheckPWAdmin())
            return;
        TfrmWPTextBriefkopf brief(this);
        brief.execute();
        // Shows the edited letterhead at once if the preview includes one.
        vorschau();
    });
}

void TfrmWPTextFormularsammlung::BuildTree()
{
    FModel->clear();
    ForceDirectoriesSafe(Directory);
    // The caption ends at the first dot, so "Brief.alt.x" appears as "Brief", while the node keeps
    // the complete file name. Files come before folders at this level; ExpandNode puts folders
    // first.
    for (const QString &datei : dateienIn(Directory, FileExtension))
        FModel->appendRow(knoten(2, datei.section(QLatin1Char('.'), 0, 0), Vorlage, datei));
    for (const QString &ordner : ordnerIn(Directory)) {
        // Left out in any letter case, but at the top level only; ExpandNode does not filter
        // folders.
        if (ordner.compare(QLatin1String("ANPASSEN"), Qt::CaseInsensitive) == 0)
            continue;
        QStandardItem *o = knoten(0, ordner, Ordner, ordner);
        // A folder needs a child to show an expand arrow. The placeholder provides one without
        // reading the subfolder, and ExpandNode removes it when the folder is opened.
        o->appendRow(knoten(3, QStringLiteral("Leeres Blatt"), Platzhalter, QString()));
        FModel->appendRow(o);
    }
    cbFormularkopf->setVisible(cbFormularkopf->isVisible() && FModel->rowCount() > 0);
    if (FModel->rowCount() > 0)
        tvFormu->setCurrentIndex(FModel->index(0, 0));
    // Clearing the model does not report a change of the current row. With an empty tree this call
    // is therefore what empties FileName and disables OK.
    Auswahl();
    tvFormu->setFocus();
}

// Reads one folder level from disk. Nodes that are not folders are ignored, so it can be called
// with any node, including null.
void TfrmWPTextFormularsammlung::ExpandNode(QStandardItem *node)
{
    if (!node || node->data(ArtRole).toInt() != Ordner)
        return;
    // Everything is removed first, so opening a folder again shows its present content without
    // duplicates, and the placeholder disappears on the first pass.
    node->removeRows(0, node->rowCount());
    const QString rel = node->data(PfadRole).toString();
    // For a node with the path "A/B" this reads Directory/A/B, and a file "x" found there is
    // stored as "A/B/x".
    const QString pfad = QDir(Directory).filePath(rel);
    for (const QString &ordner : ordnerIn(pfad)) {
        QStandardItem *o = knoten(0, ordner, Ordner, verbinden(rel, ordner));
        o->appendRow(knoten(3, QStringLiteral("Leeres Blatt"), Platzhalter, QString()));
        node->appendRow(o);
    }
    for (const QString &datei : dateienIn(pfad, FileExtension))
        node->appendRow(knoten(2, datei.section(QLatin1Char('.'), 0, 0), Vorlage, verbinden(rel, datei)));
}

// Turns the current node into a result: a template gives its full path, the blank sheet the marker
// "Neu", and anything else an empty name with OK disabled.
void TfrmWPTextFormularsammlung::Auswahl()
{
    const QStandardItem *node = FModel->itemFromIndex(tvFormu->currentIndex());
    const int art = node ? node->data(ArtRole).toInt() : 0;
    if (art == Vorlage) {
        // Must be set before vorschau, which takes the file to show from this member.
        FileName = QDir(Directory).filePath(node->data(PfadRole).toString());
        vorschau();
        // A template that vanished meanwhile cannot be chosen.
        btOK->setEnabled(QFileInfo::exists(FileName));
    } else if (node && node->text() == u"Leeres Blatt") {
        // The blank sheet shares its kind with other placeholders and is recognised by its
        // caption, so the text tested here must match the one used in BuildTree and ExpandNode.
        FileName = QStringLiteral("Neu");
        btOK->setEnabled(true);
        wptPreview->hide();
    } else {
        FileName.clear();
        btOK->setEnabled(false);
        wptPreview->hide();
        lbVorschau->clear();
    }
    pmnuDelete->setEnabled(art == Vorlage);
}

void TfrmWPTextFormularsammlung::vorschau()
{
    if (FileName.isEmpty() || FileName == u"Neu" || !QFileInfo::exists(FileName)) {
        wptPreview->hide();
        lbVorschau->clear();
        return;
    }
    // Loading the file again on each call starts from the plain template, so a letterhead inserted
    // earlier does not pile up.
    wptPreview->loadFile(FileName);
    if (cbFormularkopf->isChecked()) {
        // Without options, or with no stored head, the text is empty and the template is shown as
        // it is. The head goes into the previewed document; nothing is written to the template
        // file here.
        const QString kopf = gOptions ? gOptions->ReadDBBLB(QLatin1String(BriefkopfKategorie), QStringLiteral("Standardkopf"), QString())
                                      : QString();
        if (!kopf.isEmpty())
            ZeugniskopfEinsetzen(wptPreview->wpDocument(), TZeugniskopfArt::Eigener, kopf);
        wptPreview->refreshPages();
    }
    wptPreview->show();
    lbVorschau->setText(QStringLiteral("Vorschau: ") + QFileInfo(FileName).fileName());
}

// Clears the previous result before the tree is built, so that a name left over from an earlier
// call cannot be returned. BuildTree then selects the first node, which may already enable OK.
bool TfrmWPTextFormularsammlung::execute()
{
    btOK->setEnabled(false);
    FileName.clear();
    BuildTree();
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    if (!ok)
        FileName.clear();
    return ok;
}

void TfrmWPTextFormularsammlung::FormulareInstallieren()
{
    const auto &installieren = VorlagenAuswahlDienste().FormulareInstallieren;
    // The hook is tested before the password, so nobody is asked for one when there is nothing to
    // run. The tree is rebuilt afterwards to show templates that were added.
    if (!installieren || !gProg || !gProg->CheckPWAdmin())
        return;
    installieren(this);
    BuildTree();
}

// Hands over its own refresh methods: ExpandNode for a template inside a folder, BuildTree for one
// at the top level.
void TfrmWPTextFormularsammlung::DeleteFormular()
{
    vorlageLoeschen(this, tvFormu, FModel, FileName, [this](QStandardItem *n) { ExpandNode(n); }, [this] { BuildTree(); });
}

// --- list templates

TfrmZLFormularAuswahlFR::TfrmZLFormularAuswahlFR(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZLFormularAuswahlFR"));
    setWindowTitle(QStringLiteral("Formular ausw\u00E4hlen"));
    resize(520, 600);
    FModel = new QStandardItemModel(this);
    btOK = knopf(QStringLiteral("OK"), "btOK", this);
    // Uses the same tree set-up as the document dialog, so pop-up menu, lazy loading and double
    // click behave alike; this dialog has no preview.
    tvFormu = baumEinrichten(this, FModel, btOK, pmnuDelete, [this] { DeleteFormular(); },
                             [this](QStandardItem *n) { ExpandNode(n); }, [this] { Auswahl(); });
    btCancel = knopf(QStringLiteral("Abbrechen"), "btCancel", this);
    auto *unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(btOK);
    unten->addWidget(btCancel);
    auto *l = new QVBoxLayout(this);
    l->addWidget(tvFormu, 1);
    l->addLayout(unten);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmZLFormularAuswahlFR::BuildTree()
{
    FModel->clear();
    // Compared with the upper-case folder name, so entries have to be written in capitals. The
    // exclusion applies to the top level only.
    static const QStringList ausgenommen = {QStringLiteral("EIGENE ZEUGNISFORMULARE"), QStringLiteral("SCHULLAUFBAHNEMPFEHLUNG"),
                                            QStringLiteral("DOKUMENTVORLAGEN"), QStringLiteral("KLASSENLISTEN")};
    auto *wurzel = FModel->invisibleRootItem();
    for (const QString &ordner : ordnerIn(RootDir)) {
        if (ausgenommen.contains(ordner.toUpper()))
            continue;
        QStandardItem *o = knoten(0, ordner, Ordner, ordner);
        o->appendRow(knoten(4, QStringLiteral("kein Formular installiert"), Platzhalter, QString()));
        wurzel->appendRow(o);
    }
    const QDir dir(RootDir);
    // Extension and symbol number belong together. Templates are grouped in this order and sorted
    // by name within a group, so "Liste.fr3" and "Liste.kvl" both appear as "Liste" with different
    // icons. ExpandNode holds the same table and has to change with it.
    const QList<std::pair<const char *, int>> arten = {{"fr3", 5}, {"kvl", 6}, {"skl", 7}};
    for (const auto &[endung, sym] : arten)
        for (const QString &datei : dateienIn(dir.path(), QLatin1String(endung)))
            wurzel->appendRow(knoten(sym, datei.section(QLatin1Char('.'), 0, 0), Vorlage, datei));
}

void TfrmZLFormularAuswahlFR::ExpandNode(QStandardItem *node)
{
    if (!node || node->data(ArtRole).toInt() != Ordner)
        return;
    node->removeRows(0, node->rowCount());
    const QString rel = node->data(PfadRole).toString();
    const QString pfad = QDir(RootDir).filePath(rel);
    for (const QString &ordner : ordnerIn(pfad)) {
        QStandardItem *o = knoten(0, ordner, Ordner, verbinden(rel, ordner));
        o->appendRow(knoten(3, QStringLiteral("kein Formular installiert"), Platzhalter, QString()));
        node->appendRow(o);
    }
    const QList<std::pair<const char *, int>> arten = {{"fr3", 5}, {"kvl", 6}, {"skl", 7}};
    for (const auto &[endung, sym] : arten)
        for (const QString &datei : dateienIn(pfad, QLatin1String(endung)))
            node->appendRow(knoten(sym, datei.section(QLatin1Char('.'), 0, 0), Vorlage, verbinden(rel, datei)));
    // Unlike in the document dialog, an empty folder gets its placeholder back, so the user reads
    // that no template is installed there.
    if (node->rowCount() == 0)
        node->appendRow(knoten(4, QStringLiteral("kein Formular installiert"), Platzhalter, QString()));
}

// Resets the result, builds the tree and preselects the top-level node named aNodeText. If the
// root folder is missing, a message appears and the preparation goes on with an empty tree, which
// leaves OK disabled.
void TfrmZLFormularAuswahlFR::Vorbereiten(const QString &aNodeText)
{
    btOK->setEnabled(false);
    FileName.clear();
    FileNameRel.clear();
    FFormular = aNodeText;
    if (!QFileInfo(RootDir).isDir()) {
        ui::Presenter::instance().signal(QString());
        ShowPlainMessage(QStringLiteral("Fehler 202:\nDer ausgew\u00E4hlte Formularordner wurde nicht gefunden.\nBitte "
                                        "kontrollieren Sie die Eintragungen unter \"Programmeinstellungen\" oder die "
                                        "Netzwerkverbindung."));
    }
    BuildTree();
    for (int r = 0; r < FModel->rowCount(); ++r) {
        QStandardItem *k = FModel->item(r);
        // The caption must match exactly, including letter case. A folder is opened as well, while
        // a template at the top level becomes the selection straight away.
        if (k->text() == FFormular) {
            tvFormu->setCurrentIndex(k->index());
            if (k->hasChildren())
                tvFormu->expand(k->index());
            break;
        }
    }
    // If no node matched, the current row did not change and no signal came, so the state of the
    // buttons is set here.
    Auswahl();
    tvFormu->setFocus();
}

bool TfrmZLFormularAuswahlFR::Execute(const QString &aNodeText, const QString &aKlasse)
{
    Q_UNUSED(aKlasse)
    Vorbereiten(aNodeText);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    if (!ok) {
        // Both names are emptied together, so after cancelling neither the full nor the relative
        // path remains.
        FileName.clear();
        FileNameRel.clear();
    }
    return ok;
}

// Follows the path one part at a time from the root and accepts both kinds of slash.
// "Listen\Klasse.fr3" becomes "Listen" and "Klasse.fr3": the first part matches a folder caption,
// the second the stored file name. The tree must have been built before.
bool TfrmZLFormularAuswahlFR::SelectPath(const QString &path)
{
    QStandardItem *node = FModel->invisibleRootItem();
    const QStringList teile = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < teile.size(); ++i) {
        // Below the top level a folder may still hold nothing but its placeholder, so its content
        // is loaded before the search. The root is skipped because BuildTree has already filled
        // it.
        if (node != FModel->invisibleRootItem())
            ExpandNode(node);
        QStandardItem *gefunden = nullptr;
        for (int r = 0; r < node->rowCount() && !gefunden; ++r) {
            QStandardItem *kind = node->child(r);
            // The last part may name the file with its extension, to tell same-named templates apart.
            if (kind->text() == teile.at(i) ||
                (i == teile.size() - 1 && QFileInfo(kind->data(PfadRole).toString()).fileName() == teile.at(i)))
                gefunden = kind;
        }
        if (!gefunden)
            return false;
        node = gefunden;
    }
    // Making the node current runs Auswahl through the signal, which sets both file names.
    tvFormu->setCurrentIndex(node->index());
    return true;
}

// Only a template enables OK and deletion. With the relative path "Listen/a.fr3", FileNameRel
// keeps that text and FileName puts RootDir in front of it; for any other node both are emptied.
void TfrmZLFormularAuswahlFR::Auswahl()
{
    const QStandardItem *node = FModel->itemFromIndex(tvFormu->currentIndex());
    const bool vorlage = node && node->data(ArtRole).toInt() == Vorlage;
    btOK->setEnabled(vorlage);
    pmnuDelete->setEnabled(vorlage);
    if (vorlage) {
        const QString rel = node->data(PfadRole).toString();
        FileName = QDir(RootDir).filePath(rel);
        FileNameRel = rel;
    } else {
        FileName.clear();
        FileNameRel.clear();
    }
}

void TfrmZLFormularAuswahlFR::DeleteFormular()
{
    vorlageLoeschen(this, tvFormu, FModel, FileName, [this](QStandardItem *n) { ExpandNode(n); }, [this] { BuildTree(); });
}
