#include "Core/Math/Epsilon.h"

namespace zet::math {

Epsilon& Epsilon::current()
{
    thread_local Epsilon record;
    return record;
}

Epsilon::Scope::Scope(double Epsilon::*member, double value) : Scope(member, value, false) {}

Epsilon::Scope::Scope(double Epsilon::*member, double value, bool onlyLower)
    // The record is bound here, so the value is restored on the thread that changed it.
    : record_(&Epsilon::current()), member_(member), saved_(record_->*member)
{
    if (!onlyLower || saved_ > value) {
        record_->*member_ = value;
    }
}

Epsilon::Scope Epsilon::Scope::lowered(double Epsilon::*member, double ceiling)
{
    return Scope(member, ceiling, true);
}

Epsilon::Scope::~Scope()
{
    record_->*member_ = saved_;
}

} // namespace zet::math
