// Data whose children are its own: a copy holds copies of them, so changing
// one copy's child leaves the other's as it was.
#pragma once

#include <string>
#include <vector>

#include "schema/base/OwnedSptr.h"
#include "schema/data/BaseData.h"

namespace Tessor::schema {

template <typename Child>
class OwnedChildren : public BaseData {
public:
    explicit OwnedChildren(const std::string& name) : BaseData(name) {}
    OwnedChildren(const OwnedChildren& other) : BaseData(other) { ownChildren(); }
    OwnedChildren& operator=(const OwnedChildren& other)
    {
        if (this != &other) {
            BaseData::operator=(other);
            ownChildren();
        }
        return *this;
    }
    ~OwnedChildren() override = default;

protected:
    // Copies of the other's children in place of these.
    void takeChildrenOf(const OwnedChildren& other)
    {
        m_children = other.m_children;
        ownChildren();
    }

private:
    void ownChildren()
    {
        std::vector<Sptr<BaseData>> shared;
        shared.swap(m_children);
        for (const Sptr<BaseData>& child : shared) {
            BaseData::addData(OwnedSptr<Child>::copyOf(Sptr<Child>(child)));
        }
    }
};

}  // namespace Tessor::schema
