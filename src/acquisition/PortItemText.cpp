/*
 * Builds a port's list item: the name, then the cleaned description and the USB ids when known,
 * after kPortItemSeparator.
 */
#include "PortItemText.h"

QString PortItemText(const QString &name, const QString &description, quint16 vendor, quint16 product)
{
    QString about = description.simplified();
    // Linux reports a bare "n/a" for ports it knows nothing about.
    if (about.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0)
        about.clear();
    if (vendor != 0) {
        // The ids are lowercase hex padded to four digits, so 0x10c4 shows as "10c4". The product
        // is shown whenever the vendor is non-zero, even a product of 0.
        const QString ids = QStringLiteral("(%1:%2)").arg(QString::number(vendor, 16).rightJustified(4, u'0'),
                                                           QString::number(product, 16).rightJustified(4, u'0'));
        about = about.isEmpty() ? ids : about + u' ' + ids;
    }
    return about.isEmpty() ? name : name + QString::fromUtf16(kPortItemSeparator) + about;
}
