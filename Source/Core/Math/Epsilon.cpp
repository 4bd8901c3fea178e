#include "Core/Math/Epsilon.h"

namespace zet::math {

Epsilon& Epsilon::current()
{
    thread_local Epsilon record;
    return record;
}

Epsilon::Scope::Scope(double Epsilon::*member, double value) : Scope(Epsilon::current(), member, value, false) {}

Epsilon::Scope::Scope(Epsilon& record, double Epsilon::*member, double value, bool onlyLower)
    // The record is bound here, so the value is restored on the thread that changed it.
    : record_(&record), member_(member), saved_(record_->*member)
{
    if (!onlyLower || saved_ > value) {
        record_->*member_ = value;
    }
}

Epsilon::Scope Epsilon::Scope::lowered(double Epsilon::*member, double ceiling)
{
    return Scope(Epsilon::current(), member, ceiling, true);
}

Epsilon::Scope Epsilon::Scope::lowered(Epsilon& record, double Epsilon::*member, double ceiling)
{
    return Scope(record, member, ceiling, true);
}

Epsilon::Scope::~Scope()
{
    record_->*member_ = saved_;
}

} // namespace zet::math
