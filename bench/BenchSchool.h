#pragma once
// The synthetic school every benchmark measures: 60 classes of 25 pupils, two
// half-years of report cards of 40 KB, grades and absences.

#include "core/Data.h"
#include "core/ZLMusterdaten.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace bench {

// Creates the school database "<data folder>/<name>" and returns its file.
inline QString createSyntheticSchool(const QString &name)
{
    const QString folder = gProg->DataDir() + name;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(TdmData::DatabaseFileName());
    QElapsedTimer gen;
    gen.start();
    {
        auto c = db::Connection::openFile(file, db::KeyRequest{{gProg->DefaultPW}, {}});
        TMusterschuleGroesse g;
        g.Klassen = 60;
        g.SchuelerJeKlasse = 25;
        g.Halbjahre = 2;
        g.Zeugnisbytes = 40000;
        g.NotenJeHalbjahr = 12;
        g.FehltageJeSchueler = 10;
        FillMusterschule(*c, g);
    }
    std::printf("generated 1,500 pupils, 3,000 report cards of 40 KB, 36,000 grades, 15,000 absences in %.1f s (%.0f MB)\n",
                gen.elapsed() / 1000.0, QFileInfo(file).size() / 1e6);
    return file;
}

}  // namespace bench
