// Every line of dialogue the game shows, in the order it is shown. The texts are typed into
// the dialogue box as they stand: the box breaks lines every 38 characters without regard to
// words, so the texts are written to that width (padded with spaces, or run together where a
// word ends right at a break). Each literal piece below is one line of the box. The control
// characters \x03 .. \x15 are the portrait cues of the dialogue box (TEXTBOX).
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace game::scenes {

// One call of the dialogue box.
struct DialogueLine {
    std::string_view PIC;  // the speaker: a portrait name, or "" for none
    std::string_view TEXT;
    std::string_view COPY = "";  // "n": leave the box on the screen
    std::string_view PAWS = "";  // "n": do not wait for a key
};

// The two speakers with portraits; everyone else speaks without one.
inline constexpr std::string_view zoam = "zoam";
inline constexpr std::string_view zorvan = "zorvan";
inline constexpr std::string_view nobody = "";

// Shown once when play begins.
inline constexpr DialogueLine greeting{zorvan,
                                       "Before you start, you should know that"
                                       "'space' is the action button and 'esc'"
                                       "quits.  talk to me to get started.    "
                                       "try sleeping or the fireplace. "};

// Facing a fireplace.
inline constexpr DialogueLine fireplaceRemark{zoam,
                                              "Hey what the hell?  It's only the demo"
                                              "and already you're trying to kill me! "
                                              "Jesus, preserve your hatred for the   "
                                              "final version! "};

// A character's conversation: the long one on the first press, then one short line on every
// later press.
struct Conversation {
    std::span<const DialogueLine> first;
    DialogueLine again;
};

// Character 1, the god.
inline constexpr std::array<DialogueLine, 12> godFirst{{
    {zoam,
     "Might I ask who or what the hell you  "
     "are supposed to be? "},
    {zorvan,
     "I am zorvan.  you will refer to me as "
     "'god', insignificant mortal. "},
    {zoam,
     "\x04\x05"
     "Yeah. "},
    {zorvan,
     "What?!  You dare question me?  I could"
     "destroy you as quickly as i created   "
     "you! "},
    {zoam,
     "okay...so what do you suggest I do?  i"
     "mean, it's your demo. "},
    {zorvan,
     "\x03"
     "Hmmm...hadn't thought of that. "},
    {zoam,
     "How about I just walk around and make "
     "fun of people I don't know? "},
    {zorvan,
     "Hey, great idea!  But watch out.  I   "
     "think I made a really mean npc. "},
    {zoam,
     "yeah, i'll be sure to look out for    "
     "him... "},
    {zorvan,
     "Later, zoam.  And watch for flying    "
     "toasters. "},
    {zoam,
     "\x03"
     "What the hell does that mean?! "},
    {zorvan,
     "absolutely nothing.  just felt like   "
     "typing that.  bye. "},
}};
inline constexpr Conversation god{godFirst, {zorvan, "go forth my minion. "}};

// Character 2.
inline constexpr std::array<DialogueLine, 6> characterTwoFirst{{
    {zoam,
     "Hey there, you inconsiderate piece of "
     "dog feces. "},
    {nobody,
     "why are you calling me names, mister? "
     "i don't appreciate your tone. "},
    {zoam,
     "yeah well I don't appreciate your ugly"
     "face.  get a haircut you son of a dog "
     "of a pig of a rat! "},
    {nobody,
     "You're being very mean, sir, and I    "
     "don't like it.  get out of my house,  "
     "please. "},
    {zoam, "alright, you ignorant malefactor. "},
    {nobody, "whimper."},
}};
inline constexpr Conversation characterTwo{characterTwoFirst, {nobody, "i asked you to leave."}};

// Character 3, the really mean one: the long conversation ends in a fight (a portrait-only
// animation, cue 19 then cues 20 and 21 thirteen times in turn) and the throw-out scene; the
// short line stays on the screen.
inline constexpr std::array<DialogueLine, 5> characterThreeFirst{{
    {zoam,
     "Ghuten tag, you rabbit penetrating    "
     "jerk off. "},
    {nobody, "What?  Dem's fighting words..."},
    {zoam,
     "Heheh, yeah right.  You couldn't beat "
     "up a blind paraphelegic Christian. "},
    {nobody, "You're dead, dreadlocks!"},
    {zoam,
     "\x13"
     "\x14\x15\x14\x15\x14\x15\x14\x15\x14\x15\x14\x15\x14\x15"
     "\x14\x15\x14\x15\x14\x15\x14\x15\x14\x15\x14\x15",
     "n", "n"},
}};
inline constexpr Conversation characterThree{characterThreeFirst,
                                             {nobody, "Get out, unshaven riff raff!", "n"}};
// Landing in the town after the throw-out.
inline constexpr DialogueLine thrownOut{zoam, "Jock. "};

// Character 4.
inline constexpr std::array<DialogueLine, 7> characterFourFirst{{
    {zoam,
     "Whoa.  Wasn't the 70's, like, 30 years"
     "ago?  Damnation, quit living in the   "
     "past! "},
    {nobody,
     "I sense bad vibes from your aura, most"
     "infinitely negative one."},
    {zoam,
     "That's no excuse for your head looking"
     "like a grapefruit. "},
    {nobody,
     "Now, now, be cool, brother of endless "
     "attitude."},
    {zoam,
     "Attitude my ass.  You look like an    "
     "idiot and will never score, end story."
     " "},
    {nobody,
     "Man.  Harmful words central, dude.  I "
     "feel so, like, bad. "},
    {zoam, "That's life in the 90's. "},
}};
inline constexpr Conversation characterFour{characterFourFirst, {zoam, "Get a trim, dude. "}};

// Character 5: the long conversation ends in the transformation scene.
inline constexpr std::array<DialogueLine, 10> characterFiveFirst{{
    {zoam,
     "Holy crap!  Damn, don't you get any   "
     "sun?! "},
    {nobody,
     "No.  all i do is sit down all day and "
     "work on my game."},
    {zoam,
     "Man, you should get out more.  damn,  "
     "i'd hate to see the programmer of THIS"
     "game! "},
    {zorvan, "What was That?! "},
    {zoam,
     "\x03"
     "AAUGH!  NOthing!  nothing at all,     "
     "imperviously intelligent god! "},
    {zorvan,
     "Yeah, sure, whatever, you stupid      "
     "sprite.  You are nothing but an minute"
     "mass of pixels. "},
    {zoam,
     "Are you saying I'm a video game       "
     "character?  Nothing but a mere idea in"
     "a crazy programmer's mind... "},
    {zorvan,
     "That's pretty much the gyst of it.    "
     "And if you insult me once more you'll "
     "regret it, zoam. "},
    {zoam, "yeah sure, is that your best?! "},
    {zorvan, "No, this is! "},
}};
inline constexpr Conversation characterFive{characterFiveFirst, {zoam, "No!  Not again! "}};
// Shown over the last frame of the transformation...
inline constexpr std::array<DialogueLine, 5> transformed{{
    {zoam, "Who the hell am I supposed to be? "},
    {zorvan, "Horblatt. "},
    {zoam, "AAAAAAAAAAAAAAAAAAUUUUUUUUUUUGGGHH! "},
    {zorvan, "Now, do you apologize? "},
    {zoam, "AAugh!  Yes!"},
}};
// ...and once zoam is himself again.
inline constexpr DialogueLine changedBack{zoam, "Aah.  Much better... "};

// The sleeping scene: a portrait-only animation, cues 16 and 17 five times in turn, then cue
// 18, all twice.
inline constexpr DialogueLine sleeping{zoam,
                                       "\x10\x11\x10\x11\x10\x11\x10\x11\x10\x11\x12"
                                       "\x10\x11\x10\x11\x10\x11\x10\x11\x10\x11\x12",
                                       "n", "n"};

}  // namespace game::scenes
