/*
 * Lets the user choose a template file from a folder tree and hands back its path. Vorbereiten
 * resets the window and calls BuildTree, which lists the subfolders of Directory; deeper levels
 * are read from disk by ExpandNode when a folder is opened. knotenGewaehlt turns the current node
 * into FileName and FileNameRel and switches the buttons, and Execute then confirms those names or
 * clears them. Directory has to be set before Vorbereiten runs. Filter and letterhead tick are
 * kept in global settings, so they outlast the dialog.
 */
#include "reportcards/fFormularAuswahl.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "records/ZLAuswahl.h"
#include "reportcards/fPreviewZeugnis.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace {
const QString kHinweis = QStringLiteral(
    "Kein Formular f\u00FCr die ausgew\u00E4hlte Schulform installiert (Klicken Sie auf \"Formulare herunterladen\")");

// Only the ASCII letters upper-cased, as the folder names were always compared.
QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool ausgeschlossen(const QString &name)
{
    // Names are compared after asciiUpper, which leaves umlauts alone, so the entry for
    // "Präsentation Konferenz" has to keep its small ä. BuildTree asks this for the top level
    // alone; a deeper folder of the same name is listed.
    static const QStringList namen = {
        QStringLiteral("KLASSENLISTEN"),          QStringLiteral("BERICHTE"),
        QStringLiteral("BRIEFE UND DRUCKSACHEN"), QStringLiteral("DOKUMENTVORLAGEN"),
        QStringLiteral("PR\u00E4SENTATION KONFERENZ"), QStringLiteral("BILDSCHIRMPRAESENTATION KONFERENZ"),
        QStringLiteral("SCHULLAUFBAHNEMPFEHLUNG"), QStringLiteral("BILDER"),
        QStringLiteral("0_DOWNLOAD")};
    return namen.contains(asciiUpper(name));
}

QIcon symbol(int index)
{
    switch (index) {
    case 0: return QIcon::fromTheme(QStringLiteral("folder"));
    case 7: return QIcon::fromTheme(QStringLiteral("folder-favorites"));
    case 2: return QIcon::fromTheme(QStringLiteral("x-office-document"));
    default: return QIcon::fromTheme(QStringLiteral("dialog-information"));
    }
}
} // namespace

// One editor function for the whole program, returned by reference so that it can be assigned. The
// dialog's constructor reads it to enable the edit button, so it has to be set before the dialog
// is built.
std::function<void(QWidget *)> &ZeugniskopfEditor()
{
    static std::function<void(QWidget *)> editor;
    return editor;
}

TfrmFormularAuswahl::TfrmFormularAuswahl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFormularAuswahl"));
    setWindowTitle(QStringLiteral("Zeugnisformular ausw\u00E4hlen"));
    auto *v = new QVBoxLayout(this);
    auto *oben = new QHBoxLayout;
    oben->addWidget(new QLabel(QStringLiteral("Schulform "), this));
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    oben->addWidget(cbFilter);
    oben->addStretch(1);
    cbEigenerZeugniskopf = new QCheckBox(QStringLiteral(" Eigenen Zeugniskopf einf\u00FCgen"), this);
    cbEigenerZeugniskopf->setObjectName(QStringLiteral("cbEigenerZeugniskopf"));
    oben->addWidget(cbEigenerZeugniskopf);
    btKopfBerarbeiten = new QPushButton(QIcon::fromTheme(QStringLiteral("document-edit")), QString(), this);
    btKopfBerarbeiten->setObjectName(QStringLiteral("btKopfBerarbeiten"));
    btKopfBerarbeiten->setToolTip(QStringLiteral("Zeugniskopf bearbeiten"));
    btKopfBerarbeiten->setEnabled(bool(ZeugniskopfEditor()));
    oben->addWidget(btKopfBerarbeiten);
    v->addLayout(oben);

    FModel = new QStandardItemModel(this);
    tvFormu = new QTreeView(this);
    tvFormu->setObjectName(QStringLiteral("tvFormu"));
    tvFormu->setModel(FModel);
    tvFormu->setHeaderHidden(true);
    // The node texts serve as keys in BuildTree and SelectPath, so the user must not be able to
    // edit them.
    tvFormu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFormu->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(tvFormu, 1);

    pmTree = new QMenu(this);
    pmnuDeleteFormular = pmTree->addAction(QStringLiteral("Formular l\u00F6schen"));
    pmnuDeleteFormular->setObjectName(QStringLiteral("pmnuDeleteFormular"));
    pmnuFormularordner = pmTree->addAction(QStringLiteral("Formularordner \u00F6ffnen..."));
    pmnuFormularordner->setObjectName(QStringLiteral("pmnuFormularordner"));
    pmnuNeuesFormularSZZ = pmTree->addAction(QStringLiteral("Neues Formular erstellen..."));
    pmnuNeuesFormularSZZ->setObjectName(QStringLiteral("pmnuNeuesFormularSZZ"));
    pmnuNeuesFormularSZZ->setVisible(false);

    auto *unten = new QHBoxLayout;
    btDownload = new QPushButton(QIcon::fromTheme(QStringLiteral("download")), QStringLiteral(" Neue Formulare herunterladen..."), this);
    btDownload->setObjectName(QStringLiteral("btDownload"));
    btPreview = new QPushButton(QIcon::fromTheme(QStringLiteral("document-preview")), QStringLiteral(" Vorschau"), this);
    btPreview->setObjectName(QStringLiteral("btPreview"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    unten->addWidget(btDownload);
    unten->addStretch(1);
    unten->addWidget(btPreview);
    unten->addWidget(btOK);
    unten->addWidget(btCancel);
    v->addLayout(unten);
    for (QPushButton *b : {btDownload, btPreview, btOK, btCancel, btKopfBerarbeiten})
        b->setAutoDefault(false);

    connect(tvFormu, &QTreeView::expanded, this, [this](const QModelIndex &i) { ExpandNode(FModel->itemFromIndex(i)); });
    // Has to come after setModel, which gives the view a new selection model.
    connect(tvFormu->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { knotenGewaehlt(); });
    // A double click on a template confirms it.
    connect(tvFormu, &QTreeView::doubleClicked, this, [this] {
        // btOK is enabled just for templates and hidden in preview mode, so testing its state also
        // keeps a double click on a folder from confirming.
        if (btOK->isEnabled() && btOK->isVisible())
            accept();
    });
    connect(tvFormu, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click first makes the node under the mouse current, since DeleteFormular works
        // on the current node. Over blank space the earlier selection stays.
        const QModelIndex i = tvFormu->indexAt(pos);
        if (i.isValid())
            tvFormu->setCurrentIndex(i);
        pmTree->popup(tvFormu->viewport()->mapToGlobal(pos));
    });
    connect(tvFormu, &QTreeView::clicked, this, [this] {
        if (FModel->rowCount() == 0)
            btDownload->click();
    });
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btPreview, &QPushButton::clicked, this, [this] {
        DatabaseSettings.EigenerZeugniskopf = cbEigenerZeugniskopf->isChecked();
        PreviewLeerformular(this, FileName, QString());
    });
    // activated is sent for the user's own choice and not for changes from code, so filling the
    // box in Vorbereiten does not overwrite the saved filter.
    connect(cbFilter, &QComboBox::activated, this, [this](int i) { SetFilter(i); });
    connect(pmnuDeleteFormular, &QAction::triggered, this, [this] { DeleteFormular(); });
    connect(pmnuFormularordner, &QAction::triggered, this, [this] {
        if (gProg && gProg->CheckPWAdmin())
            OpenFolder(Directory);
    });
    connect(pmnuNeuesFormularSZZ, &QAction::triggered, this, [this] {
        // FileName gets a fixed text here instead of a path. It is not empty, so Execute returns
        // true, and the empty FileNameRel keeps Bestaetigen from storing it as the class's
        // template.
        FileName = QStringLiteral("Neues Formular KVZ");
        FileNameRel.clear();
        accept();
    });
    btDownload->setEnabled(dmData && bool(dmData->TemplateDownload));
    connect(btDownload, &QPushButton::clicked, this, [this] {
        if (!dmData || !dmData->TemplateDownload || !gProg || !gProg->CheckPWAdmin())
            return;
        dmData->TemplateDownload();
        BuildTree();
    });
    connect(btKopfBerarbeiten, &QPushButton::clicked, this, [this] {
        if (ZeugniskopfEditor() && gProg && gProg->CheckPWAdmin())
            ZeugniskopfEditor()(this);
    });
    resize(560, 600);
}

void TfrmFormularAuswahl::ShowNeuesFormular(bool show)
{
    pmnuNeuesFormularSZZ->setVisible(show);
}

// Resets what an earlier call left behind, so the dialog can be used again. aNodeText is compared
// with the top-level folders in BuildTree, which selects and opens the one that matches.
void TfrmFormularAuswahl::Vorbereiten(const QString &aNodeText, bool nurVorschau)
{
    FNurVorschau = nurVorschau;
    setWindowTitle(QStringLiteral("Zeugnisformular ausw\u00E4hlen"));
    btOK->setEnabled(false);
    btOK->setVisible(!nurVorschau);
    cbEigenerZeugniskopf->setChecked(DatabaseSettings.EigenerZeugniskopf);
    AFormular = aNodeText;
    FileName.clear();
    FileNameRel.clear();
    cbFilter->clear();
    if (nurVorschau) {
        cbFilter->addItems({QStringLiteral("<alle>"), QStringLiteral("GS"), QStringLiteral("HS"), QStringLiteral("RS"),
                            QStringLiteral("GY"), QStringLiteral("F\u00D6S"), QStringLiteral("GE"), QStringLiteral("OBS"),
                            QStringLiteral("IGS"), QStringLiteral("RGS"), QStringLiteral("SKS"), QStringLiteral("VS"),
                            QStringLiteral("BBS"), QStringLiteral("BS"), QStringLiteral("BFS"), QStringLiteral("FS"),
                            QStringLiteral("BA")});
    } else {
        QStringList codes = AuswahlCodes(QStringLiteral("SCHULFORM"));
        codes.removeAll(QString());
        cbFilter->addItems(codes);
        cbFilter->insertItem(0, QStringLiteral("<alle>"));
        if (gProg && !gProg->TemplateDir().isEmpty())
            QDir().mkpath(gProg->TemplateDir());
    }
    const int filter = cbFilter->findText(UserSettings.FilterFormulare);
    cbFilter->setCurrentIndex(UserSettings.FilterFormulare.isEmpty() || filter < 0 ? 0 : filter);
    // A missing folder is reported but does not end the dialog; the tree is then built empty and
    // the download button turns red.
    if (Directory.isEmpty() || !QFileInfo(Directory).isDir())
        ShowMessageDialog(this, QStringLiteral("Fehler 202"),
                          QStringLiteral("Der ausgew\u00E4hlte Formularordner wurde nicht gefunden.<br><br>Bitte kontrollieren "
                                         "Sie die Eintragungen unter \"Programmeinstellungen\" oder die Netzwerkverbindung."),
                          QStringLiteral("I"));
    BuildTree();
}

// Accepting with an empty FileName counts as a cancel. The names are cleared on that path so that
// the caller cannot pick up a template that was merely selected.
bool TfrmFormularAuswahl::Execute(const QString &aNodeText, const QString &aKlasse)
{
    Vorbereiten(aNodeText);
    if (ui::Presenter::instance().execDialog(this) == QDialog::Accepted && !FileName.isEmpty()) {
        Bestaetigen(aKlasse);
        return true;
    }
    FileName.clear();
    FileNameRel.clear();
    return false;
}

bool TfrmFormularAuswahl::ExecutePreview(const QString &aNodeText)
{
    Vorbereiten(aNodeText, true);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    if (ok)
        DatabaseSettings.EigenerZeugniskopf = cbEigenerZeugniskopf->isChecked();
    return ok;
}

// The class gets the name relative to Directory as its default. An empty class or an empty
// FileNameRel skips that step, while the letterhead tick is saved in either case.
void TfrmFormularAuswahl::Bestaetigen(const QString &aKlasse)
{
    if (!aKlasse.isEmpty() && !FileNameRel.isEmpty())
        SetZeugnisformularVorgabe(aKlasse, FileNameRel);
    DatabaseSettings.EigenerZeugniskopf = cbEigenerZeugniskopf->isChecked();
}

// Each folder node starts with one placeholder child, because the view offers to open a node just
// when it has children. The folder's content is not read until then; ExpandNode swaps the
// placeholder for it. PfadRole holds the path relative to Directory.
QStandardItem *TfrmFormularAuswahl::neuerOrdner(const QString &name, const QString &pfad, bool kategorie)
{
    const bool eigen = kategorie && (name == QLatin1String("Eigene Zeugnisformulare") || name == QLatin1String("Musterzeugnisse"));
    auto *item = new QStandardItem(symbol(eigen ? 7 : 0), name);
    item->setData(kategorie ? Kategorie : Ordner, ArtRole);
    item->setData(pfad, PfadRole);
    auto *platzhalter = new QStandardItem(symbol(kategorie ? 4 : 3), kHinweis);
    platzhalter->setData(Platzhalter, ArtRole);
    item->appendRow(platzhalter);
    return item;
}

// Item pointers held from before are invalid after this, since the model deletes its items. The
// file names are emptied too, because the node they came from is gone.
void TfrmFormularAuswahl::BuildTree()
{
    FModel->clear();
    FileName.clear();
    FileNameRel.clear();
    QStringList kategorien;
    // An empty path would make QDir list the working directory of the program.
    if (!Directory.isEmpty())
        kategorien = QDir(Directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : kategorien)
        if (!ausgeschlossen(name))
            FModel->appendRow(neuerOrdner(name, name, true));
    const bool leer = FModel->rowCount() == 0;
    btPreview->setVisible(false);
    cbFilter->setVisible(!leer);
    cbEigenerZeugniskopf->setVisible(!leer);
    downloadFarbe(leer);
    for (int r = 0; r < FModel->rowCount(); ++r) {
        QStandardItem *k = FModel->item(r);
        if (k->text() == AFormular) {
            tvFormu->setCurrentIndex(k->index());
            tvFormu->expand(k->index());
            break;
        }
    }
    // Clearing the model resets the selection without currentChanged, so the buttons have to be
    // brought up to date by hand.
    knotenGewaehlt();
    tvFormu->setFocus();
}

QString TfrmFormularAuswahl::ordnerPfad(const QStandardItem *node) const
{
    return node ? node->data(PfadRole).toString() : QString();
}

// Reads the folder anew each time it is opened, so files added or deleted meanwhile show up.
// Pointers to its child items are invalid afterwards. Templates and hints are turned away by the
// first check, as they have no folder behind them.
void TfrmFormularAuswahl::ExpandNode(QStandardItem *node)
{
    if (!node || (node->data(ArtRole).toInt() != Kategorie && node->data(ArtRole).toInt() != Ordner))
        return;
    tvFormu->setUpdatesEnabled(false);
    node->removeRows(0, node->rowCount());
    const QString rel = ordnerPfad(node);
    const QDir dir(QDir(Directory).filePath(rel));
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        node->appendRow(neuerOrdner(name, rel + QLatin1Char('/') + name, false));
    const QString filter = UserSettings.FilterFormulare;
    for (const QString &datei : dir.entryList({QStringLiteral("*.kvz"), QStringLiteral("*.KVZ")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // The node shows the name up to the first dot. With the filter "GS", "Zeugnis GS 3.kvz" is
        // listed as "Zeugnis GS 3", while "Zeugnis HS 5.kvz" is left out.
        const QString text = datei.section(QLatin1Char('.'), 0, 0);
        if (!filter.isEmpty() && !text.contains(QStringLiteral("Zeugnis ") + filter))
            continue;
        auto *item = new QStandardItem(symbol(2), text);
        item->setData(Formular, ArtRole);
        // The real file, also when its name holds a further ".".
        item->setData(rel + QLatin1Char('/') + datei, PfadRole);
        node->appendRow(item);
    }
    // A folder with subfolders is not empty, even if the filter left out its files. The hint's own
    // kind keeps it from being confirmed or opened.
    const bool leer = node->rowCount() == 0;
    if (leer) {
        auto *hinweis = new QStandardItem(symbol(4), kHinweis);
        hinweis->setData(Hinweis, ArtRole);
        node->appendRow(hinweis);
    }
    downloadFarbe(leer);
    tvFormu->setUpdatesEnabled(true);
}

// Walks down one level per part, loading each folder before looking for the next part. Parts are
// compared with the node texts, so a template is named without its extension, as in "GS\Klasse
// 1\Zeugnis GS 3". False on an empty path or a missing part; folders opened up to there stay open.
bool TfrmFormularAuswahl::SelectPath(const QString &path)
{
    QStandardItem *node = nullptr;
    for (const QString &teil : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QStandardItem *gefunden = nullptr;
        if (node) {
            tvFormu->expand(node->index());
            ExpandNode(node); // also when it was open already
        }
        const int n = node ? node->rowCount() : FModel->rowCount();
        for (int r = 0; r < n && !gefunden; ++r) {
            QStandardItem *kind = node ? node->child(r) : FModel->item(r);
            if (kind->text() == teil)
                gefunden = kind;
        }
        if (!gefunden)
            return false;
        node = gefunden;
    }
    if (!node)
        return false;
    tvFormu->setCurrentIndex(node->index());
    return true;
}

// For the node path "GS/Zeugnis GS 3.kvz", FileName is that path below Directory and FileNameRel
// is "GS\Zeugnis GS 3.kvz". With no current node, a folder or a hint, both are empty and OK is
// disabled.
void TfrmFormularAuswahl::knotenGewaehlt()
{
    QStandardItem *node = FModel->itemFromIndex(tvFormu->currentIndex());
    const bool formular = node && node->data(ArtRole).toInt() == Formular;
    btOK->setEnabled(formular);
    pmnuDeleteFormular->setEnabled(formular);
    if (formular) {
        const QString rel = node->data(PfadRole).toString();
        FileName = QDir(Directory).filePath(rel);
        FileNameRel = QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'));
    } else {
        FileName.clear();
        FileNameRel.clear();
    }
    btPreview->setVisible(formular && !EnablePreview);
}

void TfrmFormularAuswahl::downloadFarbe(bool rot)
{
    btDownload->setStyleSheet(rot ? QStringLiteral("color: red;") : QString());
}

// Setting the index serves calls from code; it does not send activated, so this method is not
// entered again. Index 0 is saved as an empty string, which ExpandNode reads as no filter.
// Rebuilding the tree drops the chosen template.
void TfrmFormularAuswahl::SetFilter(int index)
{
    cbFilter->setCurrentIndex(index);
    UserSettings.FilterFormulare = index <= 0 ? QString() : cbFilter->itemText(index);
    BuildTree();
}

void TfrmFormularAuswahl::DeleteFormular()
{
    QStandardItem *node = FModel->itemFromIndex(tvFormu->currentIndex());
    if (!node || node->data(ArtRole).toInt() != Formular || !QFileInfo(FileName).isFile())
        return;
    if (!gProg || !gProg->CheckPWAdmin())
        return;
    const QString name = QFileInfo(FileName).fileName();
    if (ShowQuestionDialog(this, QStringLiteral("Ausgew\u00E4hltes Formular l\u00F6schen"),
                           QStringLiteral("M\u00F6chten Sie das Formular <B>") + MsgText(name) +
                               QStringLiteral("</B> wirklich aus der Formularsammlung l\u00F6schen?"),
                           QStringLiteral("Formular l\u00F6schen"), QStringLiteral("Abbrechen")) != 1)
        return;
    // Into the trash; where the system has none, the confirmed file is removed.
    // Not through the guarded helpers: the user's confirmed choice in the template
    // folder; moving or removing a name follows no link.
    QFile datei(FileName);
    if (!datei.moveToTrash() && !datei.remove()) {
        ShowMessageDialog(this, QStringLiteral("Formular l\u00F6schen"),
                          QStringLiteral("Das Formular konnte nicht gel\u00F6scht werden.<br><br>") + MsgText(datei.errorString()),
                          QStringLiteral("W"));
        return;
    }
    // The parent is fetched before ExpandNode, which deletes node along with its siblings. Making
    // the folder current afterwards empties FileName, so that the deleted file cannot be
    // confirmed.
    QStandardItem *eltern = node->parent();
    if (eltern) {
        ExpandNode(eltern);
        tvFormu->expand(eltern->index());
        tvFormu->setCurrentIndex(eltern->index());
    } else {
        BuildTree();
    }
}

// Runs the dialog once and returns the full path, or an empty string on cancel. ShowNeuesFormular
// is not called, so the entry for a new template stays hidden and its fixed text cannot be the
// result.
QString ZeugnisformularAuswaehlen(QWidget *owner, const QString &ordner, const QString &knoten, const QString &klasse)
{
    TfrmFormularAuswahl auswahl(owner);
    auswahl.Directory = ordner;
    auswahl.FileExtension = QStringLiteral("KVZ");
    return auswahl.Execute(knoten, klasse) ? auswahl.FileName : QString();
}
