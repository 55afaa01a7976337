/*
 * Supplies the sample modules and puts them into a store. The import prefers a sample file in the
 * program folder; only when neither file name exists there does it parse the description compiled
 * in as a resource. In that case each parsed module goes through the store's ABaustein member
 * inside one transaction, and SetSammlungen and SetFachbereiche run after the commit.
 */
#include "reportcards/ZLTextbauMuster.h"

#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "reportcards/ZLTextbau.h"

#include <QFile>
#include <QFileInfo>

void InitTextbauResources()
{
    // The macro declares an external function, so this body has to stay outside any namespace.
    Q_INIT_RESOURCE(kv_textbau);
}

QString MusterTextbausteineDatei()
{
    if (!gProg)
        return QString();
    for (const char *name : {"Mustertextbausteine.zltbs", "Mustertextbausteine.db"}) {
        const QString file = gProg->ProgDir() + QString::fromLatin1(name);
        if (QFileInfo::exists(file))
            return file;
    }
    return QString();
}

QList<TZLTextbaustein> MusterTextbausteine()
{
    InitTextbauResources();
    QFile file(QStringLiteral(":/textbau/Mustertextbausteine.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TZLTextbaustein> modules;
    int sammlung = 1;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("Sammlung "))) {
            sammlung = line.mid(9).toInt();
            continue;
        }
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() < 4)
            continue;
        TZLTextbaustein m;
        m.SammlungID = sammlung;
        m.Bereich = parts.at(0).trimmed();
        m.Code = parts.at(1).trimmed();
        m.Wertung = parts.at(2).trimmed().toInt();
        // Only the first three bars separate fields, so the text may hold bars itself:
        // "Mathe|M1|2|a|b" gives the text "a|b".
        m.Text = parts.mid(3).join(QLatin1Char('|')).trimmed();
        m.GruppeID = m.Code == QLatin1String("N1HJ") ? 1 : 0;
        modules << m;
    }
    return modules;
}

int ImportMusterTextbausteine(TZLTextbausteine &store)
{
    const QString file = MusterTextbausteineDatei();
    if (!file.isEmpty())
        return store.ImportSQLite(file, -1, 0, QString());
    const QList<TZLTextbaustein> modules = MusterTextbausteine();
    // AddTBABaustein takes its input from ABaustein, so the caller's module is set aside here and
    // put back once all are added.
    const TZLTextbaustein saved = store.ABaustein;
    int n = 0;
    {
        db::Transaction tx(dmData->DB());
        for (const TZLTextbaustein &m : modules) {
            store.ABaustein = m;
            n += store.AddTBABaustein();
        }
        tx.commit();
    }
    store.ABaustein = saved;
    store.SetSammlungen();
    store.SetFachbereiche();
    return n;
}
