/*
 * Checks two small base classes through one test class that keeps its names and its removed flag
 * in plain members. Adding an alternate name normalises it and writes the whole set back through
 * the virtual setter, which the test class counts. Removing an object sets its flag and leaves its
 * references alone.
 */
#include "model/foundation/JyxReference.h"
#include "model/foundation/JyxRemovableObject.h"
#include "model/entities/WithAlternateNames.h"

#include <gtest/gtest.h>

namespace {

class Named : public virtual JyxRemovableObject, public virtual WithAlternateNames
{
public:
    void setRemoved(bool removed) override { m_removed = removed; }
    bool isRemoved() const override { return m_removed; }
    QSet<QString> getAlternateNames() const override { return m_names; }
    void setAlternateNames(QSet<QString> const& names) override
    {
        m_names = names;
        ++writes;
    }

    int writes = 0;

private:
    QSet<QString> m_names;
    bool m_removed = false;
};

} // namespace

TEST(WithAlternateNames, AddStoresTheNormalisedFormOnce)
{
    JyxReference<Named> named(new Named);
    named->addAlternateName(QStringLiteral("Circuit de SPA-Francorchamps"));
    named->addAlternateName(QStringLiteral("Nürburgring"));
    named->addAlternateName(QStringLiteral("NÜRBURGRING"));
    named->addAlternateName(QStringLiteral("nurburgring"));
    EXPECT_EQ(named->getAlternateNames(),
        (QSet<QString>{QStringLiteral("circuit de spa-francorchamps"), QStringLiteral("nurburgring")}));
    // Four calls give four writes but two names: the set is written back even when the normalised
    // name is already in it.
    EXPECT_EQ(named->writes, 4);
}

TEST(JyxRemovableObject, RemoveOnlySetsTheFlag)
{
    JyxReference<Named> named(new Named);
    JyxReference<JyxRemovableObject> removable = named;
    removable->remove();
    EXPECT_TRUE(named->isRemoved());
    // The two handles are named and removable. The count shows that remove() released neither of
    // them.
    EXPECT_EQ(named->getReferenceCount(), 2);
}
