# Entry points: `make run` and `make test` are the two quick-start commands.
# BUILD names the build folder, so parallel work can keep apart:
#   make test BUILD=build-mine
BUILD        ?= build
ASAN_BUILD   ?= $(BUILD)-asan
TSAN_BUILD   ?= $(BUILD)-tsan
FUZZ_BUILD   ?= $(BUILD)-fuzz
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 600
APP          := $(BUILD)/app/tarvondel-tuner
TSAN_TEST     = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

.PHONY: all deps build build-asan build-tsan run test test-fast tsan fuzz bench icons screens translations clean format format-check

all: build

deps:
	bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DSONARITH_SANITIZE=ON \
	  -DSONARITH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DSONARITH_TSAN=ON -DSONARITH_LIBRARY_ONLY=ON \
	  -DSONARITH_BENCH=OFF

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DSONARITH_FUZZ=ON \
	  -DSONARITH_SANITIZE=ON -DSONARITH_LIBRARY_ONLY=ON -DSONARITH_BENCH=OFF

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

build-tsan: $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)

# Builds and starts the application.
run: deps build
	exec $(APP)

# Every test: the format first (the quickest answer), then the plain build,
# then every test again (library, application, fuzz seed replays) under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the library tests
# under ThreadSanitizer. LeakSanitizer skips only the system libraries' leaks
# in tests/lsan.supp.
test: deps format-check build build-asan build-tsan
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	$(TSAN_TEST)

# The library tests under ThreadSanitizer alone (Qt is not instrumented, so
# the application's tests stay out).
tsan: build-tsan
	$(TSAN_TEST)

# The plain build's tests alone, without installing anything.
test-fast: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS, all at once, on a scratch copy of
# its seeds so the committed corpus stays small.
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; pids=""; for bin in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  name=$${bin##*/fuzz_}; work=$(FUZZ_BUILD)/corpus/$$name; mkdir -p $$work; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$bin -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$work fuzz/corpus/$$name \
	    > $(FUZZ_BUILD)/$$name.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	tail -n 3 $(FUZZ_BUILD)/*.log; exit $$status

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

# Redraws every picture of resources/ with the committed generator.
icons: $(BUILD)/build.ninja
	cmake --build $(BUILD) --target tarvondel-iconsgen
	QT_QPA_PLATFORM=offscreen $(BUILD)/resources/iconsgen/tarvondel-iconsgen resources

# Screenshots: every tests/screens/*_screens.cpp program, built with the fake
# hidapi and a simulated processor, runs under Xvfb and writes its PNGs into
# $(BUILD)/screens.
SCREENS_DIR := $(abspath $(BUILD))/screens
screens: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target screens
	mkdir -p $(SCREENS_DIR)
	@set -e; for s in $(BUILD)/tests/screens/screens_*; do \
	  [ -f "$$s" ] && [ -x "$$s" ] || continue; echo "$$s"; \
	  SCREENS_DIR=$(SCREENS_DIR) QT_QPA_PLATFORM=xcb \
	    xvfb-run -a -s "-screen 0 1600x900x24" "$$s" -silent; \
	done
	@ls -1 $(SCREENS_DIR)

# Rewrites the three catalogues of resources/translations from the tr() texts
# of app/, widgets/ and dialogs/ and the English and traditional-Chinese
# tables beside them; lists the texts that still lack an English row.
translations:
	python3 scripts/translations.py

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# Every tracked C++ file but the generated ones, in the one format of
# .clang-format: `make format` applies it, `make format-check` (the first step
# of `make test`) fails on a file that differs.
FORMAT_GENERATED := sonarith/product/car_audio/tdsp_graphs.cpp
FORMAT_FILES = $(filter-out $(FORMAT_GENERATED),$(shell git ls-files '*.cpp' '*.h'))
format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format-check: every file is in the one format"
