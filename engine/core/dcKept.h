// Answers kept with what they were asked of: the step asks many questions
// whose arguments repeat from one step to the next (a car at rest, a car
// holding its steer or its heading, the same entity cast again).
#pragma once

#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

// The answer of a pure function, kept with its arguments and given again for
// the very same bits: 0 and -0, or two NaNs, are different arguments, as they
// may give different answers. Arguments are plain values without padding.
template <typename Result, typename... Args>
class dcKeptAnswer {
    static_assert((std::is_trivially_copyable_v<Args> && ...));

public:
    template <typename Function>
    const Result& operator()(Function&& function, const Args&... args)
    {
        if (!m_kept || !Same(std::index_sequence_for<Args...>{}, args...)) {
            m_args = std::tuple<Args...>(args...);
            m_answer = function(args...);
            m_kept = true;
        }
        return m_answer;
    }

private:
    template <std::size_t... I>
    bool Same(std::index_sequence<I...>, const Args&... args) const
    {
        return ((std::memcmp(&std::get<I>(m_args), &args, sizeof(Args)) == 0) && ...);
    }

    std::tuple<Args...> m_args{};
    Result m_answer{};
    bool m_kept = false;
};

// The dynamic_cast of the object last asked, kept: the same object of the
// same class always casts the same way, so only another object, or another
// class made at the same address, is cast anew.
template <typename To>
class dcKeptCast {
public:
    template <typename From>
    To* operator()(From* object)
    {
        if (!object)
            return nullptr;
        const std::type_info* type = &typeid(*object);
        if (static_cast<const void*>(object) != m_object || type != m_type) {
            m_cast = dynamic_cast<To*>(object);
            m_object = object;
            m_type = type;
        }
        return m_cast;
    }

private:
    const void* m_object = nullptr;
    const std::type_info* m_type = nullptr;
    To* m_cast = nullptr;
};
