#pragma once
// A row of big stars that are lost one by one (lit objects swapped for unlit ones).
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace Tavrin {

class BigStars : public platform::Behaviour {
    WY_COMPONENT(BigStars, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<BigStars>& t);

    std::vector<platform::Ref<platform::GameObject>> starsEnable;
    std::vector<platform::Ref<platform::GameObject>> starsDisable;

    void Awake() override { Reset(); }
    // Every star lit.
    void Reset();
    // Turns the next star off; false without change once all are lost, else whether all are lost now.
    bool LossStars();
    int GetNbStars() const;
    void Display();
    void Hide();

private:
    int _starsIndex = 0;
};

}  // namespace Tavrin
