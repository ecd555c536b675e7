// The rules of the event detection that go beyond its base algorithm, each one switchable so that
// an accuracy report can show what it gains and what it costs on real and generated traces. The
// analysis runs with the defaults; only test tools and tests switch a rule. They are filed by the
// phase of the analysis where they act, each with the functions that read it; ANALYSIS.md beside
// this file describes the phases and what each rule gains.
#pragma once

#include <cstddef>

// The rules, each RULE(name, as shipped): the fields of TEngineRules and their names are made
// from this one list.
#define AUTOMAT_ENGINE_RULES(RULE)                                                             \
    /* ---- Front end, search start and where the trace leaves a reflection */                 \
    /* A top the receiver held: where the trace leaves it, at the front end and behind an */   \
    /* event. */                                                                               \
    /* A search start still on the top of the front reflection moves to where the trace has */ \
    /* fallen from it; a top that falls along with the backscatter under it, no faster than */ \
    /* twice the fibre, is still the top, and the receiver's fall from it is also seen */      \
    /* within an eighth of a pulse (a long top that fell more slowly than that bound). Acts */ \
    /* in FindSearchStart: StartPastHeldTop. */                                                \
    /* A front top outlasting the tail's low is held by the receiver, and the search starts */ \
    /* where the trace leaves it, only where it ends in a fall of 0.5 dB within a pulse no */  \
    /* more than ten pulses after the peak; a launch without a front reflection leaves its */  \
    /* top by the fibre's slow fall. Acts in FindFrontEnd (at the launch, and behind a */      \
    /* reflection the event search goes on behind): HeldTopFalls. */                           \
    /* A second reflection on the front end has fibre behind it: one that falls into the */    \
    /* dark is the fibre's end; and a front top that the trace leaves and reaches again is */  \
    /* no held top but fibre up to a reflection. Acts in FindFrontSection: FallsIntoDark, */   \
    /* and in StartPastHeldTop: TopReachedAgain. */                                            \
    /* A section that would start on a reflection's top which the receiver held past the */    \
    /* pulse starts where the trace has settled behind the receiver's fall from it: a fall */  \
    /* of most of its drop within an eighth of the pulse, with no rise before it, is no */     \
    /* loss. Acts in ResolvedStart (the event search and the second look): */                  \
    /* StartPastHeldTopFall. */                                                                \
    RULE(HeldTop, true)                                                                        \
    /* Where the front's fall ends, and a step close behind it. */                             \
    /* An event closer behind the front reflection's fall than the trace needs to be seen */   \
    /* to settle: where single points scatter by less than a sixth of the loss threshold, */   \
    /* the fall has ended and the trace holds still over two points (or over one that it */    \
    /* rises from: a fall never rises; or over one that it falls from again over a pulse */    \
    /* and holds behind as fibre: a fall eases off, a recovery goes on falling), and the */    \
    /* stretch up to the search start holds an event, the search starts there, and that */     \
    /* first section starts on that point and on no tail. The fall is measured from the */     \
    /* front's top: for a launch without a front reflection, where its backscatter built */    \
    /* up, also when a gain behind it lifts the trace higher (no start settled behind that */  \
    /* gain is taken); a top the backscatter built up to (half a pulse or more behind the */   \
    /* rising edge, below the top of the scale) that the trace holds from on as the end of */  \
    /* a fall does has no fall. Acts in FindSearchStart: SettledSearchStart, */                \
    /* StartAtFrontFallEnd, BuildUpTop, TopBuiltUp; RecheckSection (its start, no */           \
    /* StartPastTail there). */                                                                \
    /* A step whose ramp begins a few points behind the launch, inside its pulse, is fitted */ \
    /* over that ramp and the fibre behind it: a ramp of a pulse, or of a pulse and a point */ \
    /* (points that hold the mean light of their sample), begun on a point or halfway to */    \
    /* the next. The section before that step starts where the fit began, past the front's */  \
    /* fall. Acts in RecheckSection: SearchBehindLaunch. */                                    \
    RULE(FrontFallEnd, true)                                                                   \
    /* After an event, the next section starts where the event has passed when the trace */    \
    /* holds another event inside the usual margin. Acts at the search start */                \
    /* (FindSearchStart: SettledSearchStart), in the event search (RestartBehindReflection, */ \
    /* ResumeBehindReflection: ResolvedStart) and in the second look (FibreStartBehind: */     \
    /* ResolvedStart); at pulses of a few points with single-point settle means */             \
    /* (SettledStartBetweenPoints). */                                                         \
    RULE(SettledRestart, true)                                                                 \
    /* A section that begins on the slow tail of a reflection starts where the tail has */     \
    /* ended: a fall for longer than a pulse and a half, or one that eases off from the */     \
    /* start as a receiver's recovery does (fastest first, where a step falls evenly across */ \
    /* its pulse); a fall that begins behind points of fibre is a step, no tail. A loss's */   \
    /* ramp at the foot where the tail ended is fitted as behind the launch. Acts in */        \
    /* RecheckSection: StartPastTail, FallEasesOff, FibreBeforeRamp, SearchBehindLaunch. */    \
    RULE(TailStart, true)                                                                      \
    /* ---- Event search and second look */                                                    \
    /* Where an event begins: a rise searched back from its top, a fibre end placed on the */  \
    /* fibre, a loss walked back over its ramp. */                                             \
    /* A rise is searched back from the top of the window after it, where that window */       \
    /* stands above the level before. Acts in FindStep. */                                     \
    /* A fibre end that loses all is placed at the last point still on the fibre's line. */    \
    /* Acts in PlaceLossEnd: MoveEndToLastFibrePoint. */                                       \
    /* With a pulse whose fall drops per point by about the noise of single points, the */     \
    /* second look walks back over a loss on means over a few points, where a quarter of */    \
    /* the pulse shows the fall. Acts in SearchSection: PlaceSectionEvent, */                  \
    /* WalkBackOverRamp. */                                                                    \
    RULE(EventStart, true)                                                                     \
    /* A pass's event and a second one behind it split at the dip between them only where */   \
    /* the trace falls from the first one's top by the dip's depth: a gain's rise holds and */ \
    /* has no top to fall from, and a reflection at the end of the fall past it is the */      \
    /* end's, which the end decision places. Acts in SplitAtDip: FindDip (DipBehindTop). */    \
    RULE(DipBehindTop, true)                                                                   \
    /* Steps within a pulse or two of a section's ends, which the second look's windows */     \
    /* take in with the event beside them. */                                                  \
    /* A step within a pulse and a window of a section start is looked for with the */         \
    /* shortest window the noise allows, before it down to the fibre the start leaves (one */  \
    /* point on a quiet trace). Acts in RecheckSection: SearchCloseBehind. */                  \
    /* That look takes a gain as well, behind a full mean of fibre that holds (at a pulse */   \
    /* longer than its means, clear of the fibre's wander by half as much again as a loss, */  \
    /* and held for the pulse past its ramp); and a rise found further on at a pulse no */     \
    /* longer than the means is looked at for a loss a few points before it first (the */      \
    /* fibre before that loss lies above both); behind a gain the fibre begins on the top */   \
    /* its rise holds where the trace rises again before the usual start (a second gain), */   \
    /* or where, held for the pulse, it falls by an event short of the end (a loss or a */     \
    /* weak connector), in the event search as in the second look. Acts in RecheckSection: */  \
    /* SearchCloseBehind, SearchCloseBefore; StartBehindRise (FibreStartBehind, */             \
    /* RestartBehindReflection, ResumeBehindReflection, JudgeFall): StartOnGainTop. */         \
    /* A step a few points before the event that ends a section, or before a loss the */       \
    /* second look found, where the windows behind the step take in that event, is looked */   \
    /* for with means up to the event, and comes first; where the fibre before that step */    \
    /* falls by a step of its own, that one is looked for before it in turn, and the two */    \
    /* split the section one after the other. A section between two events too short for */    \
    /* the means splits at a step with points on one level before it and on another behind */  \
    /* it; at a pulse within a point, so does a longer section close behind its start and */   \
    /* close before its end (events a few points apart). Acts in RecheckSection: */            \
    /* SearchCloseBefore, SearchShortSection. */                                               \
    /* A fall that eases off and grows steeper again before the trace has settled holds a */   \
    /* second loss, and one that turns into a rise a gain: the section behind the first */     \
    /* starts where that second fall (or the rise) begins, and ends there (a start placed */   \
    /* past it moves back to it, where it lies two pulses and more behind the first event; */  \
    /* an onset within those two pulses is that event's own, and the fall is read on past */   \
    /* it; a second fall of the end threshold beyond the fibre's, over the reach or up to */   \
    /* the section's end, is the fibre's end, no loss). Acts in RecheckSection: */             \
    /* OnsetInFall, SearchOnsetAtStart. */                                                     \
    /* At a pulse of a few points, where the fall behind an event holds a second event */      \
    /* point by point before the settle means have passed it (it steepens again, or */         \
    /* rises), the section starts where the trace settled from one point to the next. */       \
    /* Acts in StartNearEvent (ResolvedStart): EventInFallBetweenPoints. */                    \
    /* Two steps the section search reads as one, their ramps a point apart or */              \
    /* touching: behind a loss without a high peak the section starts where its pulse */       \
    /* has passed, where the look close behind that point tells a step before the */           \
    /* fibre start. Acts in RecheckSection: StartBeforeCloseStep. */                           \
    /* A loss less than a pulse or two before the fibre end, whose fall the end cuts short, */ \
    /* is fitted as the start of that fall on the fibre's line; a fall that begins on a */     \
    /* rise above the fibre is the end reflection's own. Acts in RecheckSection: */            \
    /* SearchBeforeEnd (FallFromAPeak), SplitBeforeEnd. */                                     \
    RULE(CloseEvents, true)                                                                    \
    /* The second look's walk back over a step's fall takes no point that only the noise of */ \
    /* single points moves, and skips no flat fibre. */                                        \
    /* The walk back over an event's fall takes no point of fibre that lies above the next */  \
    /* only by the noise of single points. Acts in SearchSection: PlaceSectionEvent */         \
    /* (WalkBackSteep). */                                                                     \
    /* The second look skips a peak before walking back over a loss, never the flat fibre */   \
    /* behind a loss without one. Acts in SearchSection: PlaceSectionEvent, SkippedNoPeak. */  \
    RULE(WalkBack, true)                                                                       \
    /* The second look's search goes on past what it turned down and keeps what it found. */   \
    /* A candidate the second look turns down ends nothing: the search goes on behind it. */   \
    /* Acts in RecheckSection: TurnedDown. */                                                  \
    /* The second look keeps a step it found while its longer windows would take it in. */     \
    /* Acts in SearchSection: ChooseSectionWindow. */                                          \
    RULE(SearchOn, true)                                                                       \
    /* The slope and noise of the fibre a section's search judges against. */                  \
    /* A section that begins on a tail that falls faster than the fibre behind it takes its */ \
    /* noise and slope where the trace is straight. Acts in SearchSection: */                  \
    /* FitFibreBeforeCur, SkipFasterFallAtStart. */                                            \
    /* A fibre that falls more slowly than the lowest slope the second look assumes, */        \
    /* clearly beyond the noise of its fit, keeps its own slope there. Acts in */              \
    /* SearchSection: FitFibreBeforeCur. */                                                    \
    RULE(FibreSlope, true)                                                                     \
    /* Whether a step stands out of the noise and the fibre's own variation. */                \
    /* A step the second look finds on a long section stands clear of the fibre's own */       \
    /* variation around it, as its means show it along the section: beyond the loss */         \
    /* threshold by two of its deviations (the backscatter's wander is no event); a rise */    \
    /* high enough for a reflection at the reflectance threshold is judged by that; any */     \
    /* step also counts where the trace two pulses behind it stands clear of what the fibre */ \
    /* usually does over that distance along the section. Acts in SearchSection: */            \
    /* JudgeAgainstWander. */                                                                  \
    /* A rise counts only when the trace stays up for a pulse after it, or from its first */   \
    /* point on (a shorter one is a spike of the noise); judged on the trace's top, not on */  \
    /* a mean over the pulse, with half of a loss that follows it inside the pulse given */    \
    /* back (a splice with a weak reflection), against the fibre's line at the usual */        \
    /* attenuation, or as the section before falls where that is faster and no faster than */  \
    /* a settled trace. Acts in RecheckSection: TurnedDown, RiseHolds. */                      \
    /* A step within twice the scatter of the trace about the lines on either side is */       \
    /* merged. Acts in EventMerges: StepInScatter. */                                          \
    /* A rise counts as a reflection only where its peak stands clear of the noise of */       \
    /* single points at its level: near the noise the backscatter is low, and a spike of */    \
    /* the noise reads as a high reflectance. Acts in EventMerges: PrunedReflective, */        \
    /* PeakInPointNoise. */                                                                    \
    /* A slope counts against MaxSlope, and a section as flatter than fibre, only where the */ \
    /* section is long enough to show it. Acts in EventMerges: SlopeStandsOut, */              \
    /* FlatStandsOut. */                                                                       \
    RULE(StandsOut, true)                                                                      \
    /* A step within that scatter next to a section whose line falls plainly faster than */    \
    /* the fibre (bent by a loss too small to find) is judged on two lines of one slope */     \
    /* over the fibre next to it, as the two-line look judges a step, and kept where it */     \
    /* stands out there; the event that ends such a section is read against the line of the */ \
    /* fibre past the last of those losses. Acts in StepInScatter: StepBesideBentLine; */      \
    /* BuildKeyEvents: FibreStartPastSmallLosses. */                                           \
    RULE(BentLineStep, true)                                                                   \
    /* Two lines of one slope, for a loss the windows hold within their noise. */              \
    /* A section is looked at once more with two lines of one slope, for a loss that the */    \
    /* search's windows hold within their noise. Acts in RecheckSections: LookWithTwoLines, */ \
    /* SplitByTwoLines. */                                                                     \
    /* The fibre before a step of the two-line look may be shorter than 50 m where it falls */ \
    /* no faster than the fibre behind the step (no receiver's tail). Acts in */               \
    /* SplitByTwoLines: ShortFibreFallsAsFibre. */                                             \
    RULE(TwoLines, true)                                                                       \
    /* ---- Key events and across the phases */                                                \
    /* The line of a short section between close events. */                                    \
    /* A short section between close events takes the median line of its points. Acts in */    \
    /* FitSectionLine, wherever a section's line is fitted: FitMedianLine. */                  \
    /* A short section between close events that falls on a receiver's tail up to the next */  \
    /* event is read flat at a settled point: the loss before it there, no slope of its */     \
    /* own; one that is the fall all through, easing off up to the next event (two points */   \
    /* or more), at its last point, where the fall has come down furthest: read where the */   \
    /* tail comes down through that point's level taken back to the event, from the event's */ \
    /* top on. Acts in FillEventBefore: SettledPointOnTail, ReadFlatAt. */                     \
    RULE(ShortSectionLine, true)                                                               \
    /* Backscatter that sinks into the noise. */                                               \
    /* Backscatter that fades into the noise ends the fibre where it meets the noise (an */    \
    /* end, 'E'): a step the search finds behind that point is the noise's, and so is a top */ \
    /* behind it within 3 dB of the noise floor (the end is then non-reflective). A */         \
    /* reflection that stands clear of the noise behind that point (the end threshold above */ \
    /* the dark behind it) is the fibre's end, its line read before the noise (no gain */      \
    /* where that line runs below the noise). Acts in the event search (SearchPass: */         \
    /* EndWhereBackscatterMeetsNoise; MoveEndToReflection after pruning), in the key events */ \
    /* (FillEventBefore, FillEndEvent: LineSeenBeforeNoise) and on the recomputed end */       \
    /* (Analyse: JudgeEndInNoise). */                                                          \
    /* The line of a section that sinks towards the noise is read over its points clear of */  \
    /* the noise (a mean of logs of noisy light lies above the fibre's line there). Acts in */ \
    /* FillEventBefore: ClearOfNoiseEnd. */                                                    \
    RULE(EndWhereNoiseMeets, true)                                                             \
    /* A reflective last event that is the fibre end: held at the top of the scale, or with */ \
    /* nothing but the dark or a receiver's recovery behind it. */                             \
    /* A reflection held at the top of the receiver's range is saturated, and a saturated */   \
    /* last event is the fibre end. Acts in SetEventReflectance (PeakHeldAtTop) and */         \
    /* FillEndEvent. */                                                                        \
    /* A reflective last event with nothing but dark points behind it, or nothing but a */     \
    /* receiver's recovery up to the trace's end, is the fibre end, however little it lost */  \
    /* before the trace ends. Acts in FillEndEvent: EndsInDark, EndsOnTail. */                 \
    /* The slow recovery of a receiver after a strong reflection goes on to the end */         \
    /* decision: only behind the event's own top (not a reflection further on, past fibre */   \
    /* behind a gain). Acts in SearchPass: IsRecoveryTail. */                                  \
    RULE(ReflectiveEnd, true)                                                                  \
    /* No impossible value is stored: a reflection taken for a gain and a fall, fibre */       \
    /* behind a reflection above the fibre before it, a reflectance of 0 dB or more, an end */ \
    /* behind which the fibre goes on. Acts in the event search (RestartBehindReflection: */   \
    /* FallenFromHeldTop; JudgeFall: BackscatterBehind), in pruning (PruneEvents: */           \
    /* MergeRiseAndFall, DropLastIfNoFibre: BackscatterEnd) and on the recomputed events */    \
    /* (Analyse: ClearImpossibleReflectances). */                                              \
    RULE(PlausibleValues, true)

namespace automat {

struct TEngineRules {
#define AUTOMAT_RULE_FIELD(name, on) bool name = on;
    AUTOMAT_ENGINE_RULES(AUTOMAT_RULE_FIELD)
#undef AUTOMAT_RULE_FIELD

    // Every rule with its name, for the tools that switch them.
    struct TName {
        const char* Name;
        bool TEngineRules::*Flag;
    };
    static const TName* Names(size_t& count) {
        static const TName names[] = {
#define AUTOMAT_RULE_NAME(name, on) {#name, &TEngineRules::name},
            AUTOMAT_ENGINE_RULES(AUTOMAT_RULE_NAME)
#undef AUTOMAT_RULE_NAME
        };
        count = sizeof names / sizeof names[0];
        return names;
    }
};

} // namespace automat
