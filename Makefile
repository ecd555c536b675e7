# Thin wrapper around CMake and CTest.  `make run` builds the program with its libraries and
# starts it, `make test` builds everything and runs every test.  ARGS="file.sor" passes
# arguments to the program.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
# Most tests wait (on a link's deadline, a simulated instrument, a child program) rather than
# compute, so `make test` runs twice as many at once as it builds units: half the wall time of
# the tests on two cores, for the same CPU time.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 2 )))
ARGS       ?=
FUZZ_SECONDS ?= 60

CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# WERROR=ON makes every warning an error (CI does so); a developer's own build only shows them, so
# a newer compiler's new warning does not stop it. Given on the command line, it also applies to
# a build folder configured before.
WERROR ?=
# DEBUG_INFO=lines compiles every unit with line tables only (-g1: backtraces and sanitizer
# reports keep their lines, gdb has no local variables), a third less compile time; CI does so.
# Empty: the build type's own debug information. Like WERROR, it also applies to a build folder
# configured before.
DEBUG_INFO ?=
# UNITY=N compiles the program's units in batches of N (one unit each): a quarter less compile
# time for a build made afresh, but a change recompiles its whole batch. CI's build does so; the
# sanitizer, thread and fuzz builds always do (UNITY_CHECKS, unless UNITY is given). Like WERROR,
# it also applies to a build folder configured before; UNITY=0 turns it off again.
UNITY ?=
UNITY_CHECKS := $(or $(UNITY),16)
CMAKE_OPTS := $(CMAKE_GEN) $(if $(WERROR),-DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)) \
  $(if $(DEBUG_INFO),-DVANTREL_DEBUG_INFO=$(DEBUG_INFO)) $(if $(UNITY),-DVANTREL_UNITY_BATCH=$(UNITY))
# Configures BUILD again when its cache holds another value of the variable $(1) than $(2).
cache_holds = grep -q '^$(1):[A-Z]*=$(2)$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -D$(1)=$(2)

.PHONY: all deps configure build program run try-instrument test bench test-sanitize test-threads fuzz format check-format clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_OPTS) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt
ifneq ($(WERROR),)
	@$(call cache_holds,CMAKE_COMPILE_WARNING_AS_ERROR,$(WERROR))
endif
ifneq ($(DEBUG_INFO),)
	@$(call cache_holds,VANTREL_DEBUG_INFO,$(DEBUG_INFO))
endif
ifneq ($(UNITY),)
	@$(call cache_holds,VANTREL_UNITY_BATCH,$(UNITY))
endif

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what ships: the program, its libraries and the files next to them (no test, tool or
# benchmark).
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target program

run: program
	@if [ -x $(BUILD)/bin/Vantrel ]; then \
	  exec $(BUILD)/bin/Vantrel $(ARGS); \
	else \
	  echo "Vantrel is not in $(BUILD)/bin (a build without the GUI?)."; \
	fi

# The program connected to the simulated reflectometer (instsim --measure), in a folder of its
# own (BUILD/try-instrument) with the simulated model's files; FIBRE='att=0.35 end=9,-20'
# describes another fibre than the 20 km test fibre, ARGS go to the program.
try-instrument: configure
	cmake --build $(BUILD) -j $(JOBS) --target program instsim
	scripts/try-instrument --build $(BUILD) $(if $(FIBRE),--fibre "$(FIBRE)") -- $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

bench: build
	@for b in $(BUILD)/bench/*; do \
	  if [ -x "$$b" ] && [ -f "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done

# The tests that need no widgets, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_OPTS) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_GUI=OFF -DVANTREL_SANITIZE=ON \
	  -DVANTREL_UNITY_BATCH=$(UNITY_CHECKS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The tests that run threads (test folders declared with THREADS: links, the instrument
# simulator, the device object, the measurement loop), built with ThreadSanitizer.
test-threads: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_OPTS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_GUI=OFF -DVANTREL_TSAN=ON \
	  -DVANTREL_UNITY_BATCH=$(UNITY_CHECKS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target threaded_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -L threads

# Each libFuzzer target of tests/fuzz, from its seed corpus (the SOR reader for FUZZ_SECONDS,
# the analysis of what it reads for twice that, as it runs a quarter as many inputs a second, the
# smaller readers, of texts and of what instruments send, for a third of it): the generated
# seeds in $(FUZZ_BUILD)/seeds/<name> and the committed ones in tests/fuzz/seeds/<name>; the
# SOR reader and the analysis also start from the sample traces beside the repository when they
# are there.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_OPTS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTREL_GUI=OFF -DVANTREL_FUZZ=ON \
	  -DVANTREL_UNITY_BATCH=$(UNITY_CHECKS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZ_BUILD)/fuzz/*_fuzzer; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  seeds=; for d in $(FUZZ_BUILD)/seeds/$$name tests/fuzz/seeds/$$name; do \
	    if [ -d "$$d" ]; then seeds="$$seeds $$d"; fi; \
	  done; \
	  case $$name in sor_fuzzer|automat_fuzzer) \
	    if [ -d ../shared/data/sor ]; then seeds="$$seeds ../shared/data/sor"; fi;; \
	  esac; \
	  case $$name in \
	    sor_fuzzer) secs=$(FUZZ_SECONDS);; \
	    automat_fuzzer) secs=$$(( $(FUZZ_SECONDS) * 2 ));; \
	    *) secs=$$(( ($(FUZZ_SECONDS) + 2) / 3 ));; \
	  esac; \
	  echo "== $$name ($$secs s)"; \
	  $$f -max_total_time=$$secs -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
	    $(FUZZ_BUILD)/corpus/$$name $$seeds; \
	done

# The code layout of .clang-format (clang-format 14): `make check-format` lists the files that
# differ, `make format` rewrites them.
check-format:
	@scripts/check-format

format:
	@scripts/reformat

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
