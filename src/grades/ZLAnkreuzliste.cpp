/*
 * Builds check lists whose items carry an integer ID in Qt::UserRole, and reads the ticks back by
 * row. AnkreuzBlock places a list above its tick row and connects the buttons and the list's
 * change signal. A tick change ends in zaehlen, which counts the ticked items afresh and passes
 * the number to label and callback. A row given to the readers must exist in the list.
 */
#include "grades/ZLAnkreuzliste.h"

#include "core/ZLDialogParts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

void AnkreuzEintrag(QListWidget &liste, const QString &text, int id, bool angekreuzt)
{
    // Passing the list as parent appends the item and hands it over, so nothing here deletes it.
    auto *it = new QListWidgetItem(text, &liste);
    it->setData(Qt::UserRole, id);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(angekreuzt ? Qt::Checked : Qt::Unchecked);
}

int AnkreuzZahl(const QListWidget &liste)
{
    int n = 0;
    for (int i = 0; i < liste.count(); ++i)
        n += Angekreuzt(liste, i) ? 1 : 0;
    return n;
}

void AnkreuzAlle(QListWidget &liste, bool an)
{
    {
        // Without the block, each changed row would emit itemChanged and start a recount over the
        // whole list.
        const QSignalBlocker block(&liste);
        for (int i = 0; i < liste.count(); ++i)
            liste.item(i)->setCheckState(an ? Qt::Checked : Qt::Unchecked);
    }
    // The slot ignores which item changed, so the first one stands for all; an empty list has none
    // and stays silent.
    if (liste.count() > 0)
        Q_EMIT liste.itemChanged(liste.item(0));
}

int AnkreuzID(const QListWidget &liste, int row)
{
    return liste.item(row)->data(Qt::UserRole).toInt();
}

bool Angekreuzt(const QListWidget &liste, int row)
{
    return liste.item(row)->checkState() == Qt::Checked;
}

void TAnkreuzBlock::zaehlen() const
{
    const int n = zahl();
    anzahl->setText(anzahlText.arg(n));
    if (gezaehlt)
        gezaehlt(n);
}

TAnkreuzBlock AnkreuzBlock(QWidget *owner, QBoxLayout &column, const QString &listName, const QString &alleText,
                           const QString &keinText, const QString &anzahlText, const std::function<void(int)> &gezaehlt)
{
    TAnkreuzBlock b;
    b.liste = new QListWidget(owner);
    b.liste->setObjectName(listName);
    column.addWidget(b.liste, 1);
    const ZLTickRow zeile = ZLAddTickRow(column, owner, QStringLiteral("btAuswahlAlle"),
                                         QStringLiteral("btAuswahlKeiner"), alleText, keinText);
    b.alle = zeile.all;
    b.kein = zeile.none;
    b.anzahl = zeile.count;
    b.anzahlText = anzahlText;
    b.gezaehlt = gezaehlt;
    QListWidget *liste = b.liste;
    QObject::connect(b.alle, &QPushButton::clicked, owner, [liste] { AnkreuzAlle(*liste, true); });
    QObject::connect(b.kein, &QPushButton::clicked, owner, [liste] { AnkreuzAlle(*liste, false); });
    // Captures b by value, so the connection must come after every field has been filled.
    QObject::connect(b.liste, &QListWidget::itemChanged, owner, [b] { b.zaehlen(); });
    return b;
}
