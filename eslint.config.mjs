// ESLint over the page's JavaScript, its browser tests and the benchmark
// (scripts/lint runs it; `npm ci` at the top of the tree installs it, as
// package-lock.json pins it). The recommended rules, and each file's world:
// the page's scripts run in the browser as classic scripts, the synth's in
// an audio worklet, the tests and the benchmark under node as modules,
// with code they hand to the page (page.evaluate) seeing the browser's.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // The service worker is a template the build fills in (its list of
  // files), not JavaScript until then; the page's tests run the filled one.
  { ignores: ['build/**', 'node_modules/**', 'tests/web/node_modules/**', 'src/platform/web/site/sw.js'] },
  js.configs.recommended,
  {
    files: ['src/platform/web/site/*.js'],
    // Module: the program's own script (chato.js, emscripten's) defines it.
    languageOptions: { sourceType: 'script', ecmaVersion: 2022, globals: { ...globals.browser, Module: 'readonly' } },
  },
  {
    files: ['src/platform/web/site/synth-worklet.js'],
    languageOptions: { globals: { ...globals.audioWorklet } },
  },
  {
    files: ['tests/web/*.mjs', 'bench/*.mjs', 'scripts/*.mjs'],
    languageOptions: { sourceType: 'module', ecmaVersion: 2022, globals: { ...globals.node, ...globals.browser } },
  },
];
