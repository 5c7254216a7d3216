// The small objects a screen binds to its controls: a command that a button
// runs, and a value that a slider or a list edits. The controls do not know
// what they change; they report through these, and each control points the
// object back at itself when it is made.
#pragma once

#include <cstdint>
#include <memory>

class dcGUIControl;

// A button's action.
class dcGUICommand {
public:
    virtual ~dcGUICommand() = default;
    // Runs on every activation of the button.
    virtual void Execute() = 0;

    dcGUIControl* control = nullptr; // the button, set by its constructor
};

// The base of the edited values.
class dcGUIValue {
public:
    dcGUIValue() = default;
    virtual ~dcGUIValue() { control = nullptr; }
    dcGUIValue(const dcGUIValue&) = delete;
    dcGUIValue& operator=(const dcGUIValue&) = delete;

    dcGUIControl* control = nullptr; // the control, set by its constructor
};

// A value of one type: a slider's 0..1 float, a list's item index.
template <typename T>
class dcGUIValueOf : public dcGUIValue {
public:
    explicit dcGUIValueOf(T initial = T{}) : value(initial) {}
    // Told the new value before the control stores it; it may correct the
    // value in place. The base does nothing.
    virtual void Set(T* newValue) { (void)newValue; }
    // What a control does with a new value: tells it, then keeps what Set
    // left.
    void Apply(T newValue)
    {
        Set(&newValue);
        value = newValue;
    }

    T value;
};

// Binds a control to its value (without one, the control's own `fallback`
// is made), points the value back at the control and tells it its current
// value once.
template <typename T>
dcGUIValueOf<T>* dcBindValue(dcGUIValueOf<T>* value, std::unique_ptr<dcGUIValueOf<T>>& fallback,
                             dcGUIControl* control)
{
    if (!value) {
        fallback = std::make_unique<dcGUIValueOf<T>>();
        value = fallback.get();
    }
    value->control = control;
    value->Apply(value->value);
    return value;
}

using dcGUISliderValue = dcGUIValueOf<float>;
using dcGUIListValue = dcGUIValueOf<int32_t>;
