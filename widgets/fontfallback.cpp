/*
 * Where the family the widgets name is missing, this maps it to the first installed of two CJK
 * families. It does this at most once per process.
 */
#include "widgets/fontfallback.h"

#include <QFont>
#include <QFontDatabase>

void installFontFallback() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList families = QFontDatabase().families();
    if (families.contains(QStringLiteral("Microsoft YaHei"), Qt::CaseInsensitive))
        return;
    for (const QString& cjk : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}) {
        if (!families.contains(cjk, Qt::CaseInsensitive))
            continue;
        // Both capitalisations are registered, so either spelling in the widgets resolves.
        QFont::insertSubstitution(QStringLiteral("Microsoft Yahei"), cjk);
        QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), cjk);
        return;
    }
}
