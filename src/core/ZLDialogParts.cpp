/*
 * Builds the small widgets and layouts that dialogs are put together from, and asks a few standard
 * questions: a save path, a line of text, a font. The builders create widgets with new, give them
 * object names and leave them to their Qt parent, which deletes them. The questions run through
 * the presenter and leave the caller's folder or font as it was when the user cancels. No state is
 * kept here between calls; what has to last sits in references and pointers that the caller owns.
 */
#include "core/ZLDialogParts.h"

#include <QListWidget>

#include "core/ZLFiles.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFontDialog>
#include <QFormLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

QLabel *ZLTitleLabel(const QString &text, const QString &objectName, qreal scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Left to itself, QLabel guesses the format, and a heading that contains something like <b>
    // would be shown as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    // The scale works on the fractional point size: 9 points with a scale of 1.5 give 13.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QLabel *ZLPictureLabel(const QIcon &icon, int size, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // size is an upper bound: QIcon may return a smaller pixmap but does not enlarge one. The top
    // alignment below keeps such a picture level with the first line of text beside it.
    label->setPixmap(icon.pixmap(size, size));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

QIcon ZLPasswordIcon(QWidget *widget)
{
    // The icon theme wins; where it has no such icon, the warning picture of the widget's style
    // takes its place.
    return QIcon::fromTheme(QStringLiteral("dialog-password"),
                            widget->style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

QPushButton *ZLButton(const QString &text, const QString &objectName, QWidget *parent, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    return button;
}

QPushButton *ZLButtonOhneEnter(const QString &text, const QString &objectName, QWidget *parent, const QString &hint)
{
    QPushButton *button = ZLButton(text, objectName, parent, hint);
    // A push button inside a QDialog is auto-default from the start, so Enter in an input field
    // could press it.
    button->setAutoDefault(false);
    return button;
}

QLabel *ZLTextLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

QCheckBox *ZLCheckBox(const QString &text, const QString &objectName, QWidget *parent, bool checked)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

QProgressBar *ZLHiddenProgress(QLayout *layout, const QString &objectName, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // A widget hidden explicitly stays hidden when its parent is shown, so the bar appears only
    // once somebody shows it.
    bar->hide();
    if (layout)
        layout->addWidget(bar);
    return bar;
}

void ZLButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> buttons)
{
    // The row has no owner until addLayout hands it to layout. The stretch comes first so that it
    // takes the spare width and pushes the buttons to the right, in the order of the list.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget *button : buttons)
        row->addWidget(button);
    layout->addLayout(row);
}

QTabWidget *ZLPages(QBoxLayout *layout, QWidget *parent)
{
    auto *pages = new QTabWidget(parent);
    pages->setObjectName(QStringLiteral("pgc"));
    pages->tabBar()->hide();
    layout->addWidget(pages, 1);
    return pages;
}

QWidget *ZLPage(QTabWidget *pages, const QString &objectName, const QString &title)
{
    // Created without a parent because addTab puts the page into pages, which owns it from then
    // on.
    auto *page = new QWidget;
    page->setObjectName(objectName);
    pages->addTab(page, title);
    return page;
}

// With folder "/home/a", fileName "Liste" and suffix "xlsx" the dialog starts at "/home/a/Liste".
// If "/tmp/Neu" is chosen, the result is "/tmp/Neu.xlsx" and folder becomes "/tmp".
QString ZLSpeichernUnter(QWidget *owner, const QString &title, QString &folder, const QString &fileName,
                         const QString &filter, const QString &suffix)
{
    QString file = ui::Presenter::instance().saveFileName(owner, {title, QDir(folder).filePath(fileName), filter});
    if (file.isEmpty())
        return file;
    // A suffix the user typed is kept, even a different one: "Liste.csv" stays as it is. What
    // follows the last dot counts as the suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + suffix;
    folder = QFileInfo(file).absolutePath();
    return file;
}

QString ZLExcelSpeichernUnter(QWidget *owner, const QString &title, QString &folder, const QString &fileName)
{
    // A working copy: after a cancel an empty folder stays empty, and the next call asks for the
    // documents folder again.
    QString start = folder.isEmpty() ? GetMyDocumentsDir() : folder;
    const QString file = ZLSpeichernUnter(owner, title, start, fileName, QStringLiteral("Excel-Tabelle (*.xlsx)"),
                                          QStringLiteral("xlsx"));
    if (!file.isEmpty())
        folder = start;
    return file;
}

std::optional<QString> ZLTextFrage(QWidget *owner, const QString &title, const QString &label, const QString &preset)
{
    QInputDialog d(owner);
    d.setObjectName(QStringLiteral("dlgEingabe"));
    d.setWindowTitle(title);
    d.setLabelText(label);
    d.setTextValue(preset);
    if (ui::Presenter::instance().execDialog(&d) != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty line comes back as an empty string, which callers can tell from the
    // nullopt of a cancel.
    return d.textValue();
}

ZLTickRow ZLAddTickRow(QBoxLayout &column, QWidget *parent, const QString &allName, const QString &noneName,
                       const QString &allText, const QString &noneText, int spacing)
{
    ZLTickRow r;
    auto *row = new QHBoxLayout;
    r.all = ZLButton(allText, allName, parent);
    r.none = ZLButton(noneText, noneName, parent);
    r.count = new QLabel(parent);
    r.count->setObjectName(QStringLiteral("lbAnzahl"));
    row->addWidget(r.all);
    row->addWidget(r.none);
    if (spacing > 0)
        row->addSpacing(spacing);
    row->addWidget(r.count, 1);
    column.addLayout(row);
    return r;
}

ui::StringGrid *ZLTickGrid(QWidget *parent, const QString &objectName, int columns, int tickCol, int nameCol,
                           int nameWidth, std::initializer_list<int> hidden)
{
    auto *grid = new ui::StringGrid(parent);
    grid->setObjectName(objectName);
    ui::StringGridModel *g = grid->grid();
    // The grid starts with row 0 alone, the fixed header row. Data rows begin at 1, and ZLTickAll
    // counts on that.
    g->setGridSize(1, columns);
    g->setFixed(1, 0);
    g->setColumnEditor(tickCol, ui::StringGridModel::Editor::Check);
    grid->setFixedRowHeight(0, 0);
    grid->setGridColumnWidth(tickCol, 28);
    grid->setGridColumnWidth(nameCol, nameWidth);
    for (int col : hidden)
        grid->setGridColumnHidden(col, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void ZLTickAll(ui::StringGridModel *grid, int tickCol, bool on)
{
    // Ticks are stored as the cell texts "1" and "0". A grid that has its header row alone is left
    // unchanged.
    for (int r = 1; r < grid->gridRows(); ++r)
        grid->setCell(r, tickCol, on ? QStringLiteral("1") : QStringLiteral("0"));
}

// The dialog must not have a layout yet, since Qt does not install a second one. Adding the rows
// makes bild and ok children of the dialog and hands texte over to the new layout.
void ZLBildMitTexten(QDialog *dialog, QWidget *bild, QVBoxLayout *texte, QPushButton *ok, int abstand)
{
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *top = new QHBoxLayout;
    top->addWidget(bild);
    if (abstand > 0)
        top->addSpacing(abstand);
    top->addLayout(texte, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

QListWidget *ZLProtokollListe(const QString &objectName, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    l->setTextElideMode(Qt::ElideNone);
    // By default a list view does not lay out its items again when it is resized; Adjust does, so
    // the lines wrap anew at the new width.
    l->setResizeMode(QListView::Adjust);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return l;
}

bool ZLSchriftWaehlen(QWidget *owner, QFont &font)
{
    QFontDialog dialog(font, owner);
    dialog.setObjectName(QStringLiteral("dlgFont"));
    dialog.setWindowTitle(QStringLiteral("Schriftart"));
    // A family the dialog's list does not hold (a metric twin stands in for it) shows as
    // the list's first family in another style: confirmed unchanged, the font stays.
    const QFont gezeigt = dialog.currentFont();
    if (ui::Presenter::instance().execDialog(&dialog) != QDialog::Accepted || dialog.selectedFont() == gezeigt)
        return false;
    font = dialog.selectedFont();
    return true;
}

QString ZLSchriftText(const QFont &font)
{
    // The size is shown in whole points, so a font of 9.5 points appears without its fraction.
    return font.family() + QLatin1Char(' ') + QString::number(font.pointSize());
}

// The click handler keeps the pointer font, not a copy, so the font must live as long as the
// button can be clicked. A choice is written to *font at once, without waiting for the surrounding
// window to be accepted.
QLabel *ZLSchriftZeile(QFormLayout *form, const QString &label, QFont *font, const QString &name, QWidget *parent)
{
    auto *anzeige = new QLabel(ZLSchriftText(*font), parent);
    anzeige->setObjectName(QStringLiteral("lb") + name);
    auto *knopf = new QPushButton(QStringLiteral("..."), parent);
    knopf->setObjectName(QStringLiteral("bt") + name);
    knopf->setAutoDefault(false);
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(anzeige, 1);
    zeile->addWidget(knopf);
    form->addRow(label, zeile);
    // The label is the context object of the connection: when it is destroyed, the handler that
    // writes to it is disconnected as well.
    QObject::connect(knopf, &QPushButton::clicked, anzeige, [anzeige, font, parent] {
        if (ZLSchriftWaehlen(parent, *font))
            anzeige->setText(ZLSchriftText(*font));
    });
    return anzeige;
}
