export interface Span {
  text: string;
  /** The author's emphasis. */
  em?: boolean;
  /** The text is a bare web address, shown as text and never as a link. */
  url?: boolean;
}

export interface QuoteLine {
  poet: 1 | 2 | null;
  spans: Span[];
}

export type FrontMatterBlock =
  | { kind: 'p'; spans: Span[]; signoff?: boolean }
  | { kind: 'h2'; spans: Span[] }
  | { kind: 'quote'; lines: QuoteLine[]; ref: string | null };

export interface FrontMatterPage {
  title: string;
  blocks: FrontMatterBlock[];
}

export type FrontMatterPageId = 'preface' | 'aboutBsb';
