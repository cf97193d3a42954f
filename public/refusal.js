// Shows why the reader did not open. The sentence is set by the window's initialization
// script and may hold a file path, so it is only ever inserted as text.
(function () {
  'use strict';
  function show() {
    var el = document.getElementById('sentence');
    if (!el) return;
    var sentence = window.__OSTRANE_REFUSAL__;
    el.textContent =
      typeof sentence === 'string' && sentence.length > 0
        ? sentence
        : 'The application did not record why. This is a defect; please report it.';
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
  else show();
})();
