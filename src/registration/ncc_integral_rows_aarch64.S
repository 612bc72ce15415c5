// lynV5w_1 for AArch64 Advanced SIMD (AAPCS64): four rows of the sum and squared-sum
// integral images, eight columns a step in two halves of four.
//
// void lynV5w_1(const uint8_t* src, int64_t width, int64_t srcStride,
//               uint32_t* sumOut, uint32_t* sqOut, int64_t sumStride,
//               int64_t sqStride, uint32_t* colSum, uint32_t* colSqSum)
// x0 src, x1 width, x2 srcStride (bytes), x3 sumOut, x4 sqOut, x5 sumStride and
// x6 sqStride (entries), x7 colSum, [sp] colSqSum.
//
// Per block of 8 columns the running column sums (v4:v5) and squared sums (v6:v7) take
// in the four source rows one at a time; after each row a prefix sum across the four
// lanes of each half, plus that row's running horizontal total, gives the row's output.
// The eight totals (sums v24-v27, squares v28-v31, rows 0-3) are kept broadcast to all
// lanes. Only v0-v7 and v16-v31 and caller-saved general registers are used (x18 is
// left alone), so nothing needs saving.

        .text
        .p2align 4
        .globl  lynV5w_1
        .type   lynV5w_1, %function

// out = inclusive prefix sum of the four lanes of in, plus tot; tot = out's last lane.
.macro PREFIX out, in, tot
        ext     v22.16b, v23.16b, \in\().16b, #12
        add     \out\().4s, \in\().4s, v22.4s
        ext     v22.16b, v23.16b, \out\().16b, #8
        add     \out\().4s, \out\().4s, v22.4s
        add     \out\().4s, \out\().4s, \tot\().4s
        dup     \tot\().4s, \out\().s[3]
.endm

// One source row (8 pixels in \px) into the column sums and its two output rows.
.macro ROW px, sumTot, sqTot, sumPtr, sqPtr
        uxtl    v16.8h, \px\().8b
        umull   v17.8h, \px\().8b, \px\().8b
        uaddw   v4.4s, v4.4s, v16.4h
        uaddw2  v5.4s, v5.4s, v16.8h
        uaddw   v6.4s, v6.4s, v17.4h
        uaddw2  v7.4s, v7.4s, v17.8h
        PREFIX  v18, v4, \sumTot
        PREFIX  v19, v5, \sumTot
        st1     {v18.4s, v19.4s}, [\sumPtr], #32
        PREFIX  v20, v6, \sqTot
        PREFIX  v21, v7, \sqTot
        st1     {v20.4s, v21.4s}, [\sqPtr], #32
.endm

lynV5w_1:
        cmp     x1, #8
        b.lt    .Lv5w_done
        asr     x1, x1, #3                      // blocks of 8 columns
        ldr     x8, [sp]                        // colSqSum
        mov     x15, x2
        add     x2, x0, x15                     // source rows 1, 2, 3
        add     x9, x2, x15
        add     x10, x9, x15
        lsl     x15, x5, #2
        add     x5, x3, x15                     // sum rows 1, 2, 3
        add     x11, x5, x15
        add     x12, x11, x15
        lsl     x15, x6, #2
        add     x6, x4, x15                     // squared-sum rows 1, 2, 3
        add     x13, x6, x15
        add     x14, x13, x15
        movi    v23.4s, #0
        movi    v24.4s, #0
        movi    v25.4s, #0
        movi    v26.4s, #0
        movi    v27.4s, #0
        movi    v28.4s, #0
        movi    v29.4s, #0
        movi    v30.4s, #0
        movi    v31.4s, #0
.Lv5w_block:
        ld1     {v0.8b}, [x0], #8
        ld1     {v1.8b}, [x2], #8
        ld1     {v2.8b}, [x9], #8
        ld1     {v3.8b}, [x10], #8
        ld1     {v4.4s, v5.4s}, [x7]
        ld1     {v6.4s, v7.4s}, [x8]
        ROW     v0, v24, v28, x3, x4
        ROW     v1, v25, v29, x5, x6
        ROW     v2, v26, v30, x11, x13
        ROW     v3, v27, v31, x12, x14
        st1     {v4.4s, v5.4s}, [x7], #32
        st1     {v6.4s, v7.4s}, [x8], #32
        subs    x1, x1, #1
        b.ne    .Lv5w_block
.Lv5w_done:
        ret
        .size   lynV5w_1, . - lynV5w_1

        .section .note.GNU-stack, "", %progbits
