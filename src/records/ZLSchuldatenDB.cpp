#include "records/ZLSchuldatenDB.h"

#include "app/ZLDatum.h"
#include "platform/os/Clock.h"

namespace {

// Issue dates by state and school year; nullptr: the table sets nothing for that
// half-year, "" : no date.
struct Zeugnistermin {
    const char *land;
    const char *schuljahr;
    const char *hj1;
    const char *hj2;
};

const Zeugnistermin kZeugnistermine[] = {
    {"NI", "2009/2010", "29.01.2010", ""},           {"NI", "2010/2011", "28.01.2011", "06.07.2011"},
    {"NI", "2012/2013", "20.01.2013", "26.06.2013"}, {"NI", "2013/2014", "29.01.2014", "30.07.2014"},
    {"NI", "2014/2015", "30.01.2015", "22.07.2015"}, {"NI", "2015/2016", "27.01.2016", "22.06.2016"},
    {"NI", "2016/2017", "27.01.2017", "21.06.2017"}, {"NI", "2017/2018", "31.01.2018", "27.06.2018"},
    {"NI", "2018/2019", "30.01.2019", "03.07.2019"}, {"NI", "2019/2020", "31.01.2020", "15.07.2020"},
    {"NI", "2020/2021", "29.01.2021", "21.07.2021"}, {"NI", "2021/2022", "28.01.2022", "13.07.2022"},
    {"NI", "2022/2023", "27.01.2023", "05.07.2023"}, {"NI", "2023/2024", "31.01.2024", "24.06.2024"},
    {"NI", "2024/2025", "31.01.2025", "02.07.2025"}, {"NI", "2025/2026", "30.01.2026", "01.07.2026"},
    {"NI", "2026/2027", "29.01.2027", "07.07.2027"}, {"NI", "2027/2028", "28.01.2028", "19.07.2028"},
    {"ST", "2010/2011", "04.02.2011", "08.07.2011"}, {"ST", "2011/2012", "03.02.2012", "20.07.2012"},
    {"ST", "2012/2013", "31.01.2013", "12.07.2013"}, {"ST", "2013/2014", "31.01.2014", "18.07.2014"},
    {"NW", "2010/2011", "07.02.2011", nullptr},      {"NW", "2012/2013", "01.02.2013", "19.07.2013"},
    {"RP", "2012/2013", "29.01.2013", "05.07.2013"}, {"BW", "2017/2018", "09.02.2018", "25.07.2018"},
};

} // namespace

QString SchulTermineKategorie(const QString &schuljahr, int halbjahr)
{
    QString kategorie = schuljahr;
    return kategorie.replace(QLatin1Char('/'), QLatin1Char('-')) + QLatin1Char('-') +
           QString::number(halbjahr);
}

QString DefaultZeugnisDatum(const QString &bundesland, const QString &schuljahr, int halbjahr)
{
    QString datum = QDate(os::Clock::today().year(), 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    const int start = SchuljahrStartYear(schuljahr);
    if (start > 1900)
        datum = QDate(start + 1, 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    for (const Zeugnistermin &t : kZeugnistermine) {
        if (bundesland != QLatin1String(t.land) || schuljahr != QLatin1String(t.schuljahr))
            continue;
        const char *wert = halbjahr == 1 ? t.hj1 : (halbjahr == 2 ? t.hj2 : nullptr);
        if (wert)
            datum = QString::fromLatin1(wert);
        break;
    }
    return datum;
}
