#pragma once
// The player's progress: level, coins, owned cars, unlocked weapons and open garage pages.
#include <string>
#include <vector>

#include "core/ADataManager.h"

namespace Tavrin {

class DataManager : public ADataManager {
    WY_COMPONENT(DataManager, ADataManager)
public:
    static inline const std::string LEVEL = "LEVEL";
    static inline const std::string COINS = "COINS";
    static inline const std::string CAR = "CAR";
    static inline const std::string GARAGE = "GARAGE";
    static inline const std::string WEAPON = "WEAPON";
    static constexpr int DEFAULT_LEVEL = 1;
    static constexpr int DEFAULT_COINS = 100;
    // Far beyond any real player's progress; a stored level above it is taken as damage.
    static constexpr int MAX_LEVEL = 1000000;

    DataManager() : ADataManager("", 1) {}

    int GetLevel() const;
    int NextLevel();
    int GetCoins() const;
    // Never leaves the purse below 0; `nb` is negative for payments.
    void AddCoins(int nb);
    void UnlockCar(const std::string& fixID);
    bool IsUnlockCar(const std::string& fixID) const;
    int GetGarage() const;
    void NextGarage();
    void SetGarage(int value);
    void UnlockWeapon(const std::string& fixId);
    bool IsUnlockWeapon(const std::string& fixId) const;

    // Brings stored progress that no play could have written back into range (a level below 1 or
    // absurdly high, a negative purse), logging each correction; a car flag naming no car of the
    // catalogue is reported and left alone (the car may come back with the content). Returns the
    // number of corrections.
    int Sanitize(const std::vector<std::string>& carIds);
};

}  // namespace Tavrin
