/*
 * Edits a report template as a tree of pages, bands and objects, with a property table and a live
 * preview beside it. The selection is a triple of indices into the template, and the tree, the
 * table and the edit methods work from it. An edit changes the template, sets the selection and
 * then calls changed(), which rebuilds the tree and the table and prepares the preview anew from
 * sample rows. A flag mutes the widgets' signals while they are filled by code. Leaving a changed
 * template, by closing or by loading another, first asks whether to save.
 */
#include "platform/report/Designer.h"

#include "platform/report/DataSource.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Properties.h"
#include "platform/report/Report.h"
#include "platform/ui/Presenter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace report {

namespace {

// Each tree item carries its page, band and object index under these roles; -1 marks a level that
// does not apply, such as the band of an object lying directly on the page.
constexpr int kRolePage = Qt::UserRole;
constexpr int kRoleBand = Qt::UserRole + 1;
constexpr int kRoleObject = Qt::UserRole + 2;
constexpr int kSampleRows = 6;

// The order of this list is the order on the page: rank() takes its positions from it, so moving
// an entry changes where addBand() inserts. The labels also serve as the prefix of new band names.
const QList<QPair<BandKind, QString>> &bandKinds()
{
    static const QList<QPair<BandKind, QString>> kinds{
        {BandKind::ReportTitle, QStringLiteral("Berichtstitel")},
        {BandKind::PageHeader, QStringLiteral("Seitenkopf")},
        {BandKind::ColumnHeader, QStringLiteral("Spaltenkopf")},
        {BandKind::GroupHeader, QStringLiteral("Gruppenkopf")},
        {BandKind::MasterData, QStringLiteral("Datenband")},
        {BandKind::Child, QStringLiteral("Unterband")},
        {BandKind::GroupFooter, QStringLiteral("Gruppenfuß")},
        {BandKind::ColumnFooter, QStringLiteral("Spaltenfuß")},
        {BandKind::Summary, QStringLiteral("Zusammenfassung")},
        {BandKind::PageFooter, QStringLiteral("Seitenfuß")},
    };
    return kinds;
}

const QList<QPair<ObjectKind, QString>> &objectKinds()
{
    static const QList<QPair<ObjectKind, QString>> kinds{
        {ObjectKind::Text, QStringLiteral("Text")},         {ObjectKind::Line, QStringLiteral("Linie")},
        {ObjectKind::Rect, QStringLiteral("Rechteck")},     {ObjectKind::Picture, QStringLiteral("Bild")},
        {ObjectKind::CheckBox, QStringLiteral("Kästchen")},
    };
    return kinds;
}

QString bandLabel(BandKind kind)
{
    for (const auto &k : bandKinds())
        if (k.first == kind)
            return k.second;
    return QString();
}

QString objectLabel(ObjectKind kind)
{
    for (const auto &k : objectKinds())
        if (k.first == kind)
            return k.second;
    return QString();
}

// Band kinds in the order they stand on a page, so a new band lands where it prints.
int rank(BandKind kind)
{
    for (int i = 0; i < bandKinds().size(); ++i)
        if (bandKinds().at(i).first == kind)
            return i;
    // A kind missing from the list ranks like its first entry.
    return 0;
}

// Counts up from 1 until the name is unused: with Text1 and Text3 present the result is Text2, so
// gaps left by deleted items are filled again. Unique names matter because onPreviewClicked()
// finds the template object by name alone.
template <typename T> QString freeName(const Template &t, const QString &prefix, T exists)
{
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!exists(t, name))
            return name;
    }
}

} // namespace

Designer::Designer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListenvorlageDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1200, 800);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbDesigner"));
    // Returns the action so that a caller can go on to set a shortcut on it.
    auto addAction = [&](const QString &name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        return a;
    };
    addAction(QStringLiteral("acNeu"), QStringLiteral("Neu"), [this] {
        if (confirmClose())
            newTemplate();
    });
    addAction(QStringLiteral("acOeffnen"), QStringLiteral("Öffnen..."), [this] {
        if (!confirmClose())
            return;
        const QString file =
            ui::Presenter::instance().openFileName(this, {QStringLiteral("Listenvorlage öffnen"), m_folder,
                                                          QStringLiteral("Listenvorlagen (*.fr3)")});
        if (!file.isEmpty())
            openFile(file);
    });
    addAction(QStringLiteral("acSpeichern"), QStringLiteral("Speichern"), [this] {
        save();
    })->setShortcut(QKeySequence::Save);
    addAction(QStringLiteral("acSpeichernUnter"), QStringLiteral("Speichern unter..."), [this] { saveAs(); });
    bar->addSeparator();
    m_bandKind = new QComboBox(bar);
    m_bandKind->setObjectName(QStringLiteral("cbBandart"));
    for (const auto &k : bandKinds())
        m_bandKind->addItem(k.second, int(k.first));
    bar->addWidget(m_bandKind);
    addAction(QStringLiteral("acBandNeu"), QStringLiteral("Band einfügen"),
              [this] { addBand(BandKind(m_bandKind->currentData().toInt())); });
    m_objectKind = new QComboBox(bar);
    m_objectKind->setObjectName(QStringLiteral("cbObjektart"));
    for (const auto &k : objectKinds())
        m_objectKind->addItem(k.second, int(k.first));
    bar->addWidget(m_objectKind);
    addAction(QStringLiteral("acObjektNeu"), QStringLiteral("Objekt einfügen"),
              [this] { addObject(ObjectKind(m_objectKind->currentData().toInt())); });
    addAction(QStringLiteral("acLoeschen"), QStringLiteral("Löschen"), [this] { deleteSelected(); });
    bar->addSeparator();
    addAction(QStringLiteral("acSchliessen"), QStringLiteral("Schließen"), [this] { reject(); });

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvStruktur"));
    m_tree->setHeaderLabels({QStringLiteral("Aufbau"), QStringLiteral("Art")});
    // The filter sees the keys before the tree does, which would otherwise use the arrow keys for
    // its own navigation.
    m_tree->installEventFilter(this);
    m_tree->setToolTip(
        QStringLiteral("Strg+Pfeiltasten verschieben, Strg+Umschalt+Pfeiltasten ändern die Größe"));
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // rebuildTree() clears the tree and sets the current item itself; without the flag those
        // signals would overwrite the selection it is about to restore. Only the table is refilled
        // here, so the tree is not rebuilt inside its own signal.
        if (!item || m_filling)
            return;
        m_sel = {item->data(0, kRolePage).toInt(), item->data(0, kRoleBand).toInt(),
                 item->data(0, kRoleObject).toInt()};
        fillProperties();
    });

    m_props = new QTableWidget(0, 2, this);
    m_props->setObjectName(QStringLiteral("tblEigenschaften"));
    m_props->setHorizontalHeaderLabels({QStringLiteral("Eigenschaft"), QStringLiteral("Wert")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    connect(m_props, &QTableWidget::cellChanged, this, &Designer::onPropertyEdited);

    m_view = new PreviewWidget(this);
    m_view->setObjectName(QStringLiteral("pvVorschau"));
    // The view gets the address of the member once; refreshPreview() replaces the contents at that
    // address and then asks the view to refresh.
    m_view->setReport(&m_preview);
    connect(m_view, &PreviewWidget::objectClicked, this,
            [this](int page, int object, Qt::KeyboardModifiers) { onPreviewClicked(page, object); });
    // Dragging an object moves it; with Shift it resizes it. Steps of half a millimetre.
    connect(m_view, &PreviewWidget::objectDragged, this,
            [this](int, int, const QPointF &delta, Qt::KeyboardModifiers modifiers) {
                // The page and object numbers of the drag are not used: what moves is the selected
                // object. Bands are left out here, although nudge() could change their height.
                if (!selectedObject())
                    return;
                // Doubling, rounding and halving gives the half steps: 1.3 becomes 2.6, then 3,
                // then 1.5.
                nudge(qRound(delta.x() * 2) / 2.0, qRound(delta.y() * 2) / 2.0,
                      modifiers & Qt::ShiftModifier);
            });
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lbFehler"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *left = new QSplitter(Qt::Vertical, this);
    left->addWidget(m_tree);
    left->addWidget(m_props);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_view, 1);
    rightLayout->addWidget(m_error);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({420, 780});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    // Has to stand last, since start() fills the tree, the table, the preview and the error label
    // created above.
    newTemplate();
}

Designer::~Designer() = default;

// Runs the designer for one file. A file that does not exist yet opens as a blank template already
// bearing that name, so the first save creates it without asking for one. A file that cannot be
// loaded ends the call with false before the dialog is shown.
bool Designer::editFile(QWidget *owner, const QString &fileName, const QString &templateFolder)
{
    Designer d(owner);
    d.m_folder = templateFolder;
    if (QFileInfo::exists(fileName)) {
        if (!d.openFile(fileName))
            return false;
    } else {
        d.newTemplate();
        // Set after newTemplate(), which clears the file name; the title was built without it and
        // is therefore updated again.
        d.m_fileName = fileName;
        d.updateTitle();
    }
    ui::Presenter::instance().execDialog(&d);
    return d.wasSaved();
}

bool Designer::openFile(const QString &fileName)
{
    // Loaded into a local template first, so a failure leaves the one being edited untouched.
    Template t;
    if (!t.load(fileName)) {
        showError(QStringLiteral("Die Listenvorlage kann nicht geöffnet werden."), t.errorString());
        return false;
    }
    m_folder = QFileInfo(fileName).absolutePath();
    start(t, fileName);
    return true;
}

void Designer::newTemplate()
{
    Template t = Template::blankA4();
    t.name = QStringLiteral("Neue Vorlage");
    start(t, QString());
}

// Common end of opening and creating: replaces the template and brings the whole window in line
// with it. The selection is reset before rebuildTree(), because indices of the previous template
// could point at unrelated items in this one. m_saved is left alone, so an earlier save in the
// same session still counts.
void Designer::start(const Template &t, const QString &fileName)
{
    m_template = t;
    m_fileName = fileName;
    m_modified = false;
    m_sel = Selection();
    rebuildTree();
    refreshPreview();
    updateTitle();
}

void Designer::showError(const QString &instruction, const QString &detail)
{
    ui::showNotice(this, QStringLiteral("Listenvorlage"), instruction, detail.toHtmlEscaped(), ui::Icon::Error);
}

bool Designer::save()
{
    // saveAs() calls back into save(), but only with a name set, so the detour is taken once at
    // most.
    if (m_fileName.isEmpty())
        return saveAs();
    if (!m_template.save(m_fileName)) {
        showError(QStringLiteral("Die Listenvorlage kann nicht gespeichert werden."),
                  m_template.errorString());
        return false;
    }
    // Reached only after a successful write; a failed one leaves the template marked as changed,
    // and confirmClose() will ask again.
    m_modified = false;
    m_saved = true;
    updateTitle();
    return true;
}

bool Designer::saveAs()
{
    QString file = ui::Presenter::instance().saveFileName(this, {QStringLiteral("Listenvorlage speichern"),
                                                                 m_fileName.isEmpty() ? m_folder : m_fileName,
                                                                 QStringLiteral("Listenvorlagen (*.fr3)")});
    if (file.isEmpty())
        return false;
    // Only a name without a suffix gets one: "Liste" becomes "Liste.fr3", while "Liste.alt" stays
    // as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".fr3");
    // Stored before the call because save() writes to m_fileName.
    m_fileName = file;
    m_folder = QFileInfo(file).absolutePath();
    return save();
}

void Designer::updateTitle()
{
    const QString name =
        m_fileName.isEmpty() ? QStringLiteral("Neue Vorlage") : QFileInfo(m_fileName).fileName();
    // Both values go in with a single arg() call, so a "%2" inside a file name is not taken for
    // the second placeholder.
    setWindowTitle(QStringLiteral("Listenvorlage bearbeiten - %1%2")
                       .arg(name, m_modified ? QStringLiteral(" *") : QString()));
}

// Builds the tree from the template and makes the item matching m_sel current again. Callers
// therefore set m_sel first. Earlier item pointers are invalid afterwards, which is why the items
// carry indices and nothing here keeps a pointer to them.
void Designer::rebuildTree()
{
    m_filling = true;
    m_tree->clear();
    QTreeWidgetItem *current = nullptr;
    auto item = [&](QTreeWidgetItem *parent, const QString &text, const QString &kind, int p, int b, int o) {
        auto *it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        it->setText(0, text);
        it->setText(1, kind);
        it->setData(0, kRolePage, p);
        it->setData(0, kRoleBand, b);
        it->setData(0, kRoleObject, o);
        // The new item for the selection is picked out while building: the second object of the
        // first band on the first page, for instance, has the triple 0, 0, 1.
        if (p == m_sel.page && b == m_sel.band && o == m_sel.object)
            current = it;
        return it;
    };
    for (int p = 0; p < m_template.pages.size(); ++p) {
        const Page &page = m_template.pages.at(p);
        auto *pageItem =
            item(nullptr, page.name.isEmpty() ? QStringLiteral("Seite %1").arg(p + 1) : page.name,
                 QStringLiteral("Seite"), p, -1, -1);
        for (int o = 0; o < page.objects.size(); ++o)
            item(pageItem, page.objects.at(o).name, objectLabel(page.objects.at(o).kind), p, -1, o);
        for (int b = 0; b < page.bands.size(); ++b) {
            const Band &band = page.bands.at(b);
            auto *bandItem = item(pageItem, band.name, bandLabel(band.kind), p, b, -1);
            for (int o = 0; o < band.objects.size(); ++o)
                item(bandItem, band.objects.at(o).name, objectLabel(band.objects.at(o).kind), p, b, o);
        }
    }
    m_tree->expandAll();
    m_tree->resizeColumnToContents(0);
    if (current)
        m_tree->setCurrentItem(current);
    m_filling = false;
    // Called directly because the tree's signal, which normally fills the table, was muted above.
    // It sets and clears m_filling itself, so it runs after the flag has been cleared.
    fillProperties();
}

// The pointer leads into the template's own list and holds only until bands are inserted or
// removed or the template is replaced. Null when no band is selected or an index is out of range.
Band *Designer::selectedBand()
{
    if (m_sel.page < 0 || m_sel.page >= m_template.pages.size())
        return nullptr;
    Page &page = m_template.pages[m_sel.page];
    return m_sel.band >= 0 && m_sel.band < page.bands.size() ? &page.bands[m_sel.band] : nullptr;
}

Object *Designer::selectedObject()
{
    if (m_sel.object < 0 || m_sel.page < 0 || m_sel.page >= m_template.pages.size())
        return nullptr;
    QList<Object> *list = nullptr;
    // Objects of the page itself are meant only when the band index is negative. A band index that
    // no longer fits gives null and does not fall back to the page's objects.
    if (Band *b = selectedBand())
        list = &b->objects;
    else if (m_sel.band < 0)
        list = &m_template.pages[m_sel.page].objects;
    return list && m_sel.object < list->size() ? &(*list)[m_sel.object] : nullptr;
}

void Designer::fillProperties()
{
    QList<Property> props;
    // The innermost selected level wins: object, then band, then page. setSelectedProperty() tests
    // in the same order, so an edited row reaches the item it was listed for.
    if (const Object *o = selectedObject())
        props = properties(m_template, *o);
    else if (const Band *b = selectedBand())
        props = properties(m_template, *b);
    else if (m_sel.page >= 0 && m_sel.page < m_template.pages.size())
        props = properties(m_template, m_template.pages.at(m_sel.page));
    // Setting items emits cellChanged; the flag keeps onPropertyEdited() from taking the fill for
    // user input.
    m_filling = true;
    m_props->setRowCount(int(props.size()));
    for (int i = 0; i < props.size(); ++i) {
        auto *name = new QTableWidgetItem(props.at(i).name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *value = new QTableWidgetItem(props.at(i).value);
        if (props.at(i).readOnly)
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_props->setItem(i, 0, name);
        m_props->setItem(i, 1, value);
    }
    m_props->resizeColumnToContents(0);
    m_filling = false;
}

void Designer::select(int page, int band, int object)
{
    m_sel = {page, band, object};
    rebuildTree();
}

// Applies one property to the selected object, band or page. False means that nothing was selected
// or the value was refused; the table is then refilled, so the cell shows the value still in
// force.
bool Designer::setSelectedProperty(const QString &name, const QString &value)
{
    QString error;
    bool ok = false;
    if (Object *o = selectedObject())
        ok = applyProperty(m_template, *o, name, value, &error);
    else if (Band *b = selectedBand())
        ok = applyProperty(m_template, *b, name, value, &error);
    else if (m_sel.page >= 0 && m_sel.page < m_template.pages.size())
        ok = applyProperty(m_template, m_template.pages[m_sel.page], name, value, &error);
    // On success refreshPreview(), reached through changed(), overwrites this label with the
    // result of the preview. On failure no preview runs, so the message stays visible.
    m_error->setText(ok ? QString() : QStringLiteral("%1: %2").arg(name, error));
    if (ok)
        changed();
    else
        fillProperties();
    return ok;
}

void Designer::onPropertyEdited(int row, int column)
{
    // Column 0 holds the property names; only the value column can cause an edit.
    if (m_filling || column != 1)
        return;
    const QString name = m_props->item(row, 0)->text();
    const QString value = m_props->item(row, 1)->text();
    // Leave the table's own signal before it is rebuilt.
    QMetaObject::invokeMethod(
        this, [this, name, value] { setSelectedProperty(name, value); }, Qt::QueuedConnection);
}

// Adds a band to the selected page, at the place its kind has in the page order, and selects it.
// False when no page is selected.
bool Designer::addBand(BandKind kind)
{
    if (m_sel.page < 0 || m_sel.page >= m_template.pages.size())
        return false;
    Page &page = m_template.pages[m_sel.page];
    Band band;
    band.kind = kind;
    band.name = freeName(m_template, bandLabel(kind).remove(QLatin1Char(' ')),
                         [](const Template &t, const QString &n) { return t.band(n) != nullptr; });
    band.height = kind == BandKind::MasterData ? 5 : 10;
    if (kind == BandKind::GroupHeader)
        band.condition = QStringLiteral("Gruppe");
    if (kind == BandKind::Child || kind == BandKind::GroupFooter) {
        // There is no break, so the last matching band of the page becomes the parent: a data band
        // for a child, a group header for a group footer. Without a match the parent is left
        // unset.
        for (const Band &b : page.bands)
            if (b.kind == (kind == BandKind::Child ? BandKind::MasterData : BandKind::GroupHeader))
                band.parentBand = b.name;
    }
    // The new band goes before the first one of a higher rank, or to the end if there is none.
    // With a title, a page header and a data band, a group header lands at index 2. As equal ranks
    // do not stop the search, it follows bands of its own kind.
    int at = int(page.bands.size());
    for (int i = 0; i < page.bands.size(); ++i)
        if (rank(page.bands.at(i).kind) > rank(kind)) {
            at = i;
            break;
        }
    page.bands.insert(at, band);
    m_sel = {m_sel.page, at, -1};
    changed();
    return true;
}

bool Designer::addObject(ObjectKind kind)
{
    if (m_sel.page < 0 || m_sel.page >= m_template.pages.size())
        return false;
    Object o;
    o.kind = kind;
    // The umlaut is spelled out for the name, so a check box becomes "Kaestchen1" while its label
    // keeps "Kästchen".
    o.name = freeName(m_template, objectLabel(kind).replace(QStringLiteral("ä"), QStringLiteral("ae")),
                      [](const Template &t, const QString &n) { return t.object(n) != nullptr; });
    // A line is a rectangle without height, 40 wide and 1 below the top edge of its container.
    o.geometry = kind == ObjectKind::Line       ? QRectF(0, 1, 40, 0)
                 : kind == ObjectKind::CheckBox ? QRectF(0, 0, 4, 4)
                                                : QRectF(0, 0, 40, 5);
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("Text");
    if (kind == ObjectKind::Picture)
        o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    QList<Object> *list = nullptr;
    int band = m_sel.band;
    if (Band *b = selectedBand())
        list = &b->objects;
    else {
        list = &m_template.pages[m_sel.page].objects;
        // Without a usable band the object goes onto the page, and the selection has to say so for
        // selectedObject() to find it.
        band = -1;
    }
    list->append(o);
    m_sel = {m_sel.page, band, int(list->size()) - 1};
    changed();
    return true;
}

// Removes the selected object, or else the selected band together with its objects. The selection
// then moves up one level, to the band or the page, so no index is left pointing at the neighbour
// that moved into the gap. Pages are not deleted; with just a page selected the result is false.
bool Designer::deleteSelected()
{
    if (selectedObject()) {
        QList<Object> &list = selectedBand() ? selectedBand()->objects : m_template.pages[m_sel.page].objects;
        list.removeAt(m_sel.object);
        m_sel.object = -1;
    } else if (selectedBand()) {
        m_template.pages[m_sel.page].bands.removeAt(m_sel.band);
        m_sel.band = -1;
    } else {
        return false;
    }
    changed();
    return true;
}

// Moves or resizes the selected object, or changes the height of the selected band. False means
// that nothing was changed, so neither the modified mark nor the preview is touched.
bool Designer::nudge(double dx, double dy, bool resize)
{
    if (Object *o = selectedObject()) {
        QRectF g = o->geometry;
        // Shrinking stops at zero: a width of 0.5 changed by -1 becomes 0.
        if (resize)
            g.setSize(QSizeF(qMax(0.0, g.width() + dx), qMax(0.0, g.height() + dy)));
        else
            g.translate(dx, dy);
        // A move past the left or top edge is refused as a whole, not cut short: an object at x
        // 0.5 stays there when moved by -1. The right and bottom edges are not checked.
        if (!resize && (g.x() < 0 || g.y() < 0))
            return false;
        o->geometry = g;
    } else if (Band *b = selectedBand()) {
        // A band has only a height to change; its place follows from its order in the page.
        if (!resize || dy == 0)
            return false;
        b->height = qMax(0.0, b->height + dy);
    } else {
        return false;
    }
    changed();
    return true;
}

// Common end of the edit methods. The selection must already fit the altered template, since
// rebuildTree() restores the current item from it. The preview comes last and leaves its result in
// the error label.
void Designer::changed()
{
    m_modified = true;
    updateTitle();
    rebuildTree();
    refreshPreview();
}

QString Designer::previewError() const
{
    // The label is the only place the message is kept, so this may also be the text of a property
    // that setSelectedProperty() refused.
    return m_error->text();
}

void Designer::refreshPreview()
{
    // Sample data: a few rows for every data band; each expression shows its own name.
    Report r;
    // Works on a copy, because data bands without a source are given one below; that must not
    // reach the template that gets saved.
    Template t = m_template;
    std::vector<std::unique_ptr<MemoryDataSource>> sources;
    for (Page &p : t.pages)
        for (Band &b : p.bands)
            if (b.kind == BandKind::MasterData) {
                // The band's own name stands in as the source name, so an unbound band shows
                // sample rows too.
                if (b.dataSource.isEmpty())
                    b.dataSource = b.name;
                auto s =
                    std::make_unique<MemoryDataSource>(b.dataSource, QStringList{QStringLiteral("Zeile")});
                for (int i = 1; i <= kSampleRows; ++i)
                    s->addRow({i});
                sources.push_back(std::move(s));
            }
    r.setTemplate(t);
    // The report is handed plain pointers, so the vector owning the sources has to outlive
    // prepare().
    for (auto &s : sources)
        r.addDataSource(s.get());
    r.setResolver([](const QString &name, QVariant &v) {
        v = name;
        return true;
    });
    const bool ok = r.prepare();
    // Taken over even when preparing failed, so the view shows what the report holds then, with
    // the reason in the label below.
    m_preview = r.prepared();
    m_error->setText(ok ? QString() : r.errorString());
    m_view->refresh();
}

// Leads from a clicked object in the preview back to the template. A data band's object appears
// once per sample row, so the search goes by name and all its copies select the same template
// object. The first match wins, with a page's own objects tried before those in its bands; without
// a match the selection stays.
void Designer::onPreviewClicked(int page, int object)
{
    if (page < 0 || page >= m_preview.pageCount() || object < 0)
        return;
    const QString name = m_preview.pages.at(page).objects.at(object).name;
    for (int p = 0; p < m_template.pages.size(); ++p) {
        const Page &pg = m_template.pages.at(p);
        for (int o = 0; o < pg.objects.size(); ++o)
            if (pg.objects.at(o).name == name)
                return select(p, -1, o);
        for (int b = 0; b < pg.bands.size(); ++b)
            for (int o = 0; o < pg.bands.at(b).objects.size(); ++o)
                if (pg.bands.at(b).objects.at(o).name == name)
                    return select(p, b, o);
    }
}

// Gives the tree its editing keys: Ctrl with an arrow moves by 1, adding Shift resizes, and Delete
// removes the selection. Other keys, including Ctrl+Delete, go on to the default handling.
bool Designer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            const bool resize = key->modifiers() & Qt::ShiftModifier;
            double dx = 0, dy = 0;
            switch (key->key()) {
            case Qt::Key_Left:
                dx = -1;
                break;
            case Qt::Key_Right:
                dx = 1;
                break;
            case Qt::Key_Up:
                dy = -1;
                break;
            case Qt::Key_Down:
                dy = 1;
                break;
            default:
                return QDialog::eventFilter(watched, event);
            }
            // The result is ignored and the key counts as handled even when the move was refused;
            // otherwise the tree would act on the arrow as well.
            nudge(dx, dy, resize);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// True when the current template may be given up: it is unchanged, was saved just now or is to be
// discarded. Cancelling the file dialog or failing to write makes save() return false, which keeps
// the template open.
bool Designer::confirmClose()
{
    if (!m_modified)
        return true;
    ui::MessageRequest m;
    m.title = QStringLiteral("Listenvorlage");
    m.instruction = QStringLiteral("Die Listenvorlage wurde geändert.");
    m.content = QStringLiteral("Möchten Sie die Änderungen speichern?");
    m.icon = ui::Icon::Question;
    m.buttons = {QStringLiteral("Speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")};
    m.defaultButton = 1;
    // The answers count from 1 in the order of the buttons; a value other than 1 or 2 is treated
    // as cancelling.
    switch (ui::Presenter::instance().showMessage(this, m)) {
    case 1:
        return save();
    case 2:
        return true;
    default:
        return false;
    }
}

// QDialog also sends Escape and the window's close button through reject(), so the question is
// asked on those ways out too.
void Designer::reject()
{
    if (confirmClose())
        QDialog::reject();
}

} // namespace report
