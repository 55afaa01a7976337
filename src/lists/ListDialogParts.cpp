/*
 * Builds the frame of a selection dialog and offers helpers with which a derived dialog fills its
 * option grid before it is shown. The constructor puts the button row last in the outer layout,
 * and the help button is later placed by that position. Options are appended below the rows
 * already present, so call order is display order. Two free functions supply a column's values and
 * the school's word for a group.
 */
#include "lists/ListDialogParts.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "platform/db/Error.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TListAuswahlDialog::TListAuswahlDialog(const QString &objectName, const QString &caption, const QString &header,
                                       const QString &note, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *v = new QVBoxLayout(this);
    lbFormular = ZLTitleLabel(header, QStringLiteral("lbFormular"), 1.3, this);
    lbFormular->setWordWrap(true);
    v->addWidget(lbFormular);
    lbHinweisText = ZLTextLabel(note, QStringLiteral("lbHinweisText"), this);
    // An empty note stays as a hidden label, so it takes no space but the pointer remains valid.
    lbHinweisText->setVisible(!note.isEmpty());
    v->addWidget(lbHinweisText);
    FGrid = new QGridLayout;
    FGrid->setColumnStretch(1, 1);
    v->addLayout(FGrid);
    v->addStretch();
    btOK = ZLButton(QStringLiteral("Weiter"), QStringLiteral("btOK"), this, QStringLiteral("Druck starten"));
    btOK->setDefault(true);
    btCancel = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btCancel"), this, QStringLiteral("Druck abbrechen"));
    ZLButtonRow(v, {btOK, btCancel});
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
}

QComboBox *TListAuswahlDialog::addBox(const QString &label, const QString &objectName, const QString &hint,
                                      QLabel **labelOut)
{
    auto *l = new QLabel(label, this);
    auto *box = new QComboBox(this);
    box->setObjectName(objectName);
    box->setToolTip(hint);
    box->setMaxVisibleItems(24);
    // The buddy lets a mnemonic in the label text move the focus to the box.
    l->setBuddy(box);
    addRow(l, box);
    if (labelOut)
        *labelOut = l;
    return box;
}

void TListAuswahlDialog::addRow(QWidget *left, QWidget *right)
{
    // Taken once before inserting, since adding the first widget raises the row count and would
    // push the second one a row lower.
    const int row = FGrid->rowCount();
    // The left column keeps its whole text (a check box would otherwise be cut
    // when the boxes on the right ask for more room).
    left->setMinimumWidth(left->sizeHint().width());
    FGrid->addWidget(left, row, 0);
    FGrid->addWidget(right, row, 1);
}

QComboBox *TListAuswahlDialog::addSortBox()
{
    QComboBox *box = addBox(QStringLiteral("Sortierung"), QStringLiteral("cbSort"));
    // The item index serves as the sort code, so entries must not be reordered or inserted in
    // between.
    box->addItems({QStringLiteral("Schüler sortiert nach Name"), QStringLiteral("Schüler sortiert nach Geschlecht"),
                   QStringLiteral("Schüler sortiert nach Schüler-Nr (SNR)"),
                   QStringLiteral("Schüler sortiert nach Schüler-ID (SID)")});
    return box;
}

void TListAuswahlDialog::addWide(QWidget *widget)
{
    FGrid->addWidget(widget, FGrid->rowCount(), 0, 1, 2);
}

void TListAuswahlDialog::addHelp(const QString &instruction, const QString &content)
{
    btHelp = ZLButton(QStringLiteral("Hilfe"), QStringLiteral("btHelp"), this, QStringLiteral("Hilfe anzeigen"));
    btHelp->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    // Relies on the button row being the last item of the outer layout. If something is added
    // after it, the cast yields null or another row and the button is not placed here.
    if (auto *buttons = qobject_cast<QHBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout()))
        buttons->insertWidget(0, btHelp);
    connect(btHelp, &QPushButton::clicked, this,
            [this, instruction, content] { ShowMessageDialog(this, instruction, content, QStringLiteral("I")); });
}

bool TListAuswahlDialog::run()
{
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    hide();
    return ok;
}

QStringList DistinctValues(const QString &table, const QString &column, bool keepEmpty)
{
    QStringList values;
    try {
        // On a database error the box is shown and the caller gets whatever the list holds by
        // then, possibly nothing.
        DistinctFieldValues(table, column, values, QStringLiteral("<kein Leerstring>"), keepEmpty);
    } catch (const db::Error &e) {
        ShowMessageDialog(nullptr, QStringLiteral("Datenfehler"), MsgText(e.message()), QStringLiteral("W"));
    }
    return values;
}

QString GruppenWort()
{
    // A school with an empty word is treated like no school at all.
    return gSchule && !gSchule->Gruppenbezeichnung.isEmpty() ? gSchule->Gruppenbezeichnung : QStringLiteral("Klasse");
}
